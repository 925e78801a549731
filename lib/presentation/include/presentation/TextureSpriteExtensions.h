#pragma once
// Sprites made from whole textures.
#include <memory>

#include "platform/texture/Sprite.h"
#include "platform/texture/Texture.h"

namespace tl {

struct TextureSpriteExtensions {
  // A sprite over the whole texture (0, 0, width, height), pivot at the bottom-left corner,
  // default pixels per unit. A missing texture gives none.
  static std::shared_ptr<Sprite> ToSprite(const std::shared_ptr<Texture>& texture);
};

}  // namespace tl
