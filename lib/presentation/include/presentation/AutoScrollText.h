#pragma once
// A ticker: the text's rectangle enters from the right of its parent at triple speed, rests two
// seconds at the left edge, scrolls out to the left and comes in again half a second later, in
// scaled game time. A speed of zero or less (or not a number) leaves the text at rest at the
// left edge instead of scrolling.
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Task.h"
#include "platform/ui/RectTransform.h"

namespace tl {

class AutoScrollText : public MonoBehaviour {
 public:
  Ref<RectTransform> rectTransform;
  float parentSizeX = 0.0f;
  float speed = 100.0f;  // UI units per second

  void Awake() override;
  void OnEnable() override;

 private:
  Task Loop();
  TaskHandle loop_;
};

}  // namespace tl
