#pragma once
// Draws a sprite in the world: a quad in the object's local x-y plane, rect.size /
// pixelsPerUnit units large, the sprite's pivot on the object's origin, tinted by `color`.
// The material (slot 0, "Sprites/Default" unless replaced) gets the sprite's texture as
// "_MainTex" when drawn; a material with its own "_MainTex" (a blend material, say) keeps it.
#include <memory>

#include "platform/math/Color.h"
#include "platform/render/Renderer.h"
#include "platform/texture/Sprite.h"

namespace tl {

class SpriteRenderer : public Renderer {
 public:
  std::shared_ptr<Sprite> sprite;  // none: nothing is drawn
  Color color = Color::white();
  bool flipX = false;
  bool flipY = false;

  SpriteRenderer();
  SpriteRenderer(const SpriteRenderer&) = default;

  // The sprite's quad in world space (the object's position when there is no sprite).
  Bounds bounds() const override;
};

}  // namespace tl
