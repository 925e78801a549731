#pragma once
#include "platform/core/MonoBehaviour.h"
#include "platform/tween/Ease.h"

namespace tl {

// The look of a short effect: when a copy starts, its child "Parts" grows from `startScale` to
// `endScale` times its own scale (children placed off centre fly outwards as it grows), rises by
// `rise`, spins by `spin` degrees about y, and every drawn part fades to `endAlpha` of its colour,
// all over `duration` seconds of scaled time. Ending the object is left to its lifetime.
class FxBurst : public MonoBehaviour {
 public:
  float duration = 0.4f;
  float startScale = 0.3f;
  float endScale = 1.0f;
  float rise = 0.0f;
  float spin = 0.0f;
  float endAlpha = 0.0f;
  Ease ease = Ease::OutQuad;

  void Start() override;
};

}  // namespace tl
