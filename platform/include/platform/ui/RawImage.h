#pragma once
// A UI image showing a texture (or a part of it given by uvRect).
#include <memory>

#include "platform/math/Rect.h"
#include "platform/texture/Texture.h"
#include "platform/ui/Graphic.h"

namespace tl {

class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;
  Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace tl
