#pragma once
// Gauges shown as the width (GaugeX) or height (GaugeY) of a bar. The full size is measured from
// the bar the first time the gauge is initialised, which must happen before it is animated.
#include "platform/math/Vector3.h"
#include "platform/ui/RectTransform.h"
#include "presentation/GaugeParent.h"

namespace tl {

class GaugeX : public GaugeParent {
 public:
  Ref<RectTransform> gauge;
  float gaugeSize = -1.0f;  // negative: not measured yet
  Vector3 localPosition;

  float GaugeSize() const { return gaugeSize; }
  void Initialize(float fraction) override;
  // Width = clamp(fraction, 0, 1) × the full width.
  void UpdateGauge(float fraction) override;
};

class GaugeY : public GaugeParent {
 public:
  Ref<RectTransform> gauge;
  float gaugeSize = -1.0f;
  Vector3 localPosition;

  float GaugeSize() const { return gaugeSize; }
  void Initialize(float fraction) override;
  // Height = min(fraction, 1) × the full height (a negative fraction gives a negative height).
  void UpdateGauge(float fraction) override;
};

}  // namespace tl
