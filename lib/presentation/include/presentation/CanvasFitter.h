#pragma once
// On a narrow screen, makes the canvas scaler scale by width (match 0) when created.
#include "platform/core/MonoBehaviour.h"
#include "platform/ui/CanvasScaler.h"

namespace tl {

class CanvasFitter : public MonoBehaviour {
 public:
  Ref<CanvasScaler> canvasScaler;

  void Awake() override;
};

}  // namespace tl
