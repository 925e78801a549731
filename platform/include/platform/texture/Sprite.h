#pragma once
// A sprite: a rectangle of a texture shown as a picture, with a pivot and a scale from pixels to
// world units. UI images stretch it over their rectangle; sprite renderers draw it in the world
// at rect.size / pixelsPerUnit units, the pivot on the object's position.
#include <memory>
#include <string>

#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"
#include "platform/texture/Texture.h"

namespace tl {

class Sprite {
 public:
  static constexpr float kDefaultPixelsPerUnit = 100.0f;

  // `rect` in pixels of the texture (origin bottom-left), inside the texture; `pivot` relative
  // to the rectangle, (0, 0) its bottom-left and (1, 1) its top-right corner; pixelsPerUnit
  // above 0. A missing texture, a rectangle outside it or a bad scale throw
  // std::invalid_argument.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect,
                                        Vector2 pivot,
                                        float pixelsPerUnit = kDefaultPixelsPerUnit);

  const std::shared_ptr<Texture>& texture() const noexcept { return texture_; }
  Rect rect() const noexcept { return rect_; }
  // Relative pivot as given to Create; pivotPixels() is the same point in pixels of the rect.
  Vector2 pivot() const noexcept { return pivot_; }
  Vector2 pivotPixels() const noexcept { return {pivot_.x * rect_.width, pivot_.y * rect_.height}; }
  float pixelsPerUnit() const noexcept { return pixelsPerUnit_; }
  // Texture coordinates of the rectangle (0 … 1 across the texture).
  Rect uvRect() const;
  // Size in world units.
  Vector2 worldSize() const { return {rect_.width / pixelsPerUnit_, rect_.height / pixelsPerUnit_}; }

  std::string name;

 private:
  Sprite() = default;
  std::shared_ptr<Texture> texture_;
  Rect rect_;
  Vector2 pivot_;
  float pixelsPerUnit_ = kDefaultPixelsPerUnit;
};

}  // namespace tl
