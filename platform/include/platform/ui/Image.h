#pragma once
// A UI image: a sprite (or plain colour) over the element's rectangle, optionally partly filled.
#include <memory>

#include "platform/texture/Sprite.h"
#include "platform/ui/Graphic.h"

namespace tl {

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

  std::shared_ptr<Sprite> sprite;  // none: a plain rectangle in `color`
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  // Filled part, 0 … 1 (values outside are drawn clamped; see fill()).
  float fillAmount = 1.0f;
  bool preserveAspect = false;

  float fill() const;  // fillAmount clamped to 0 … 1 (NaN: 0)
};

}  // namespace tl
