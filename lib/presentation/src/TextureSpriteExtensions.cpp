/*
 * Makes a sprite that covers the whole texture, with its pivot at (0, 0); a null texture gives a
 * null sprite.
 */
#include "presentation/TextureSpriteExtensions.h"

namespace tl {

std::shared_ptr<Sprite> TextureSpriteExtensions::ToSprite(const std::shared_ptr<Texture>& texture) {
  if (!texture) return nullptr;
  return Sprite::Create(texture,
                        Rect(0.0f, 0.0f, static_cast<float>(texture->width()),
                             static_cast<float>(texture->height())),
                        Vector2(0.0f, 0.0f));
}

}  // namespace tl
