/*
 * Creates sprites as a validated pixel rectangle on a shared texture and converts that rectangle
 * to texture coordinates on request.
 */
#include "platform/texture/Sprite.h"

#include <cmath>
#include <stdexcept>

namespace tl {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit) {
  if (!texture) throw std::invalid_argument("Sprite::Create: no texture");
  // Written as a negated comparison so that NaN is refused too.
  if (!(pixelsPerUnit > 0.0f) || !std::isfinite(pixelsPerUnit))
    throw std::invalid_argument("Sprite::Create: pixels per unit must be above 0");
  const float w = static_cast<float>(texture->width());
  const float h = static_cast<float>(texture->height());
  // NaN fails these comparisons as well; an empty rectangle passes.
  if (!(rect.width >= 0.0f && rect.height >= 0.0f && rect.x >= 0.0f && rect.y >= 0.0f &&
        rect.x + rect.width <= w && rect.y + rect.height <= h))
    throw std::invalid_argument("Sprite::Create: the rectangle lies outside the texture");
  if (!std::isfinite(pivot.x) || !std::isfinite(pivot.y))
    throw std::invalid_argument("Sprite::Create: the pivot is not a number");
  std::shared_ptr<Sprite> s(new Sprite());
  s->texture_ = std::move(texture);
  s->rect_ = rect;
  s->pivot_ = pivot;
  s->pixelsPerUnit_ = pixelsPerUnit;
  // Read through the member, because the parameter was emptied by the move.
  s->name = s->texture_->name;
  return s;
}

Rect Sprite::uvRect() const {
  const float w = static_cast<float>(texture_->width());
  const float h = static_cast<float>(texture_->height());
  if (w <= 0.0f || h <= 0.0f) return {0.0f, 0.0f, 1.0f, 1.0f};
  // Uses the texture's current size: x 32 and width 32 on a 64-pixel-wide texture give 0.5 and
  // 0.5.
  return {rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h};
}

}  // namespace tl
