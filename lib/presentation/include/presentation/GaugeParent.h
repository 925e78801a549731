#pragma once
// A gauge that shows a fraction from 0 to 1, at once (Initialize) or animated over smoothed frame
// time (GaugeAnimation). An inactive gauge told to animate jumps to the target.
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Task.h"

namespace tl {

class GaugeParent : public MonoBehaviour {
 public:
  TaskHandle gaugeTask;
  float percentage = 0.0f;  // the last fraction shown, unclamped

  float Percentage() const { return percentage; }
  // Stops a running animation and shows the fraction at once.
  virtual void Initialize(float fraction);
  void GaugeAnimation(float target, float duration);
  void GaugeAnimation(float start, float target, float duration);
  // Shows the fraction and stores it in `percentage`.
  virtual void UpdateGauge(float fraction) = 0;

 protected:
  void StopAnimation();
};

}  // namespace tl
