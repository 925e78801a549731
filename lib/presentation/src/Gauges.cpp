/*
 * Shows a fraction as a gauge, through an image's fill amount or through the width or height of a
 * rectangle. GaugeParent runs the animation and passes each value to UpdateGauge, which also
 * stores it in percentage, the start of the next animation. GaugeX and GaugeY need Initialize
 * first, because it measures the full size that they scale.
 */
#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/math/Mathf.h"
#include "presentation/GaugeImage.h"
#include "presentation/GaugeX.h"
#include "util/DeferredCalls.h"

namespace tl {

void GaugeParent::StopAnimation() {
  DeferredCalls::SafeStopTask(Ref<MonoBehaviour>(this), gaugeTask);
  gaugeTask = {};
}

void GaugeParent::Initialize(float fraction) {
  StopAnimation();
  UpdateGauge(fraction);
}

void GaugeParent::GaugeAnimation(float target, float duration) {
  GaugeAnimation(percentage, target, duration);
}

void GaugeParent::GaugeAnimation(float start, float target, float duration) {
  // With no active object the gauge takes its final value at once instead of animating.
  if (!gameObjectPtr() || !gameObjectPtr()->activeInHierarchy()) {
    UpdateGauge(target);
    return;
  }
  StopAnimation();
  // From 0.2 to 0.8, t at 0.5 gives 0.5. The closing function sets the exact target, whatever the
  // last step left.
  gaugeTask = DeferredCalls::CallLerpSmooth(
      Ref<MonoBehaviour>(this), duration,
      [this, start, target](float t) { UpdateGauge(start + (target - start) * Mathf::Clamp01(t)); },
      [this, target] { UpdateGauge(target); });
}

void GaugeImage::UpdateGauge(float fraction) {
  if (gauge) gauge->fillAmount = fraction;
  percentage = fraction;
}

namespace {
void Measure(const Ref<RectTransform>& gauge, float& size, Vector3& localPosition, bool width) {
  // A size of zero or more has been measured already. Measuring again would take a partly filled
  // gauge for the full size.
  if (size >= 0.0f || !gauge) return;
  size = width ? gauge->sizeDelta.x : gauge->sizeDelta.y;
  localPosition = gauge->gameObjectPtr()->transformPtr()->localPosition();
}
void Restore(const Ref<RectTransform>& gauge, Vector3 localPosition) {
  gauge->gameObjectPtr()->transformPtr()->set_localPosition(localPosition);
}
}  // namespace

void GaugeX::Initialize(float fraction) {
  Measure(gauge, gaugeSize, localPosition, true);
  GaugeParent::Initialize(fraction);
}

void GaugeX::UpdateGauge(float fraction) {
  if (gauge) {
    gauge->sizeDelta.x = Mathf::Clamp01(fraction) * gaugeSize;
    Restore(gauge, localPosition);
  }
  // Keeps the fraction as given, while the drawn width is limited: 1.2 shows a full gauge but
  // stores 1.2.
  percentage = fraction;
}

void GaugeY::Initialize(float fraction) {
  Measure(gauge, gaugeSize, localPosition, false);
  GaugeParent::Initialize(fraction);
}

void GaugeY::UpdateGauge(float fraction) {
  if (gauge) {
    gauge->sizeDelta.y = std::min(fraction, 1.0f) * gaugeSize;
    Restore(gauge, localPosition);
  }
  percentage = fraction;
}

}  // namespace tl
