#pragma once
// Keeps the stage readable in any window shape: the canvas scales by width in windows narrower
// than the 9:16 design and by height in wider ones (so the whole design fits and the buttons
// keep to the sides of a landscape window); the cameras widen their view in narrow windows so
// that all five lanes stay on screen; the stage badge grows with its text.
#include <vector>

#include "platform/core/MonoBehaviour.h"
#include "platform/render/VirtualCamera.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace tl {

class ScreenFit : public MonoBehaviour {
 public:
  Ref<CanvasScaler> scaler;
  std::vector<Ref<VirtualCamera>> cameras;
  Ref<RectTransform> stageBadge;
  Ref<Text> stageText;
  float designAspect = 1080.0f / 1920.0f;  // width / height
  float designFov = 60.0f;                  // vertical field of view at the design aspect
  float badgeMinWidth = 320.0f;

  void Update() override;
  // The vertical field of view that keeps the design's horizontal view at `aspect`.
  static float FovFor(float aspect, float designAspect, float designFov);
};

}  // namespace tl
