/*
 * Runs a displayed number from one value to another with a lerp task. The labels share one
 * pattern: if the object is not active in the scene, the final text is set at once; otherwise the
 * running countTask is stopped and a new one formats each step. TextWithCountUp gets both ends
 * from its caller, while the other two start from their value field and update it at each step, so
 * that a new count can go on from where the last one stopped.
 */
#include "presentation/TextWithCountUp.h"

#include <string>

#include "platform/core/GameObject.h"
#include "platform/math/Mathf.h"
#include "presentation/TextWithCountUpFloat.h"
#include "presentation/TextWithCountUpInfiniteFloat.h"
#include "util/DeferredCalls.h"
#include "util/NumberFormat.h"

namespace tl {

namespace {
// Also false when there is no game object, in which case the callers just set the final text.
bool ActiveInScene(const Component& c) {
  return c.gameObjectPtr() && c.gameObjectPtr()->activeInHierarchy();
}
}  // namespace

// TextWithCountUp

void TextWithCountUp::CountUpAnimation(std::string_view format, int oldValue, int newValue,
                                       float duration) {
  if (!ActiveInScene(*this)) {
    text = NumberFormat::Format(format, newValue);
    return;
  }
  DeferredCalls::SafeStopTask(Ref<MonoBehaviour>(this), countTask);
  // A float holds whole numbers exactly only up to 16777216, so steps between larger values are
  // approximate. The completion callback formats newValue itself and so ends on the exact number.
  const float start = static_cast<float>(oldValue);
  const float span = static_cast<float>(newValue) - start;
  // The lambdas outlive this call, and a string_view does not own its characters, so they need a
  // copy of the format.
  std::string fmt(format);
  countTask = DeferredCalls::CallLerpSmooth(
      Ref<MonoBehaviour>(this), duration,
      [this, fmt, start, span](float p) {
        // The cast drops the fraction: from 10 to 20, a p of 0.55 gives 15.5 and shows 15.
        text = NumberFormat::Format(fmt, static_cast<int>(start + span * Mathf::Clamp01(p)));
      },
      [this, fmt, newValue] { text = NumberFormat::Format(fmt, newValue); });
}

void TextWithCountUp::CountUpAnimation(std::string_view format, float oldValue, float newValue,
                                       float duration) {
  if (!ActiveInScene(*this)) {
    text = NumberFormat::Format(format, newValue);
    return;
  }
  DeferredCalls::SafeStopTask(Ref<MonoBehaviour>(this), countTask);
  // Adding the span back to oldValue can miss newValue by a rounding error, so the completion
  // callback formats newValue directly.
  const float span = newValue - oldValue;
  std::string fmt(format);
  countTask = DeferredCalls::CallLerpSmooth(
      Ref<MonoBehaviour>(this), duration,
      [this, fmt, oldValue, span](float p) {
        text = NumberFormat::Format(fmt, oldValue + span * Mathf::Clamp01(p));
      },
      [this, fmt, newValue] { text = NumberFormat::Format(fmt, newValue); });
}

// TextWithCountUpFloat

void TextWithCountUpFloat::ChangeValue(std::string_view format, float newValue) {
  // The task has to stop first, or its next step would overwrite both value and text.
  DeferredCalls::SafeStopTask(Ref<MonoBehaviour>(this), countTask);
  countTask = {};
  value = newValue;
  text = NumberFormat::Format(format, newValue);
}

void TextWithCountUpFloat::CountUpAnimation(std::string_view format, float target,
                                            float duration) {
  if (!ActiveInScene(*this)) {
    text = NumberFormat::Format(format, target);
    return;
  }
  DeferredCalls::SafeStopTask(Ref<MonoBehaviour>(this), countTask);
  // This is read after the old task has stopped: a count from 0 to 100 interrupted at 40 and sent
  // to 200 runs from 40 to 200.
  const float start = value;
  const float span = target - start;
  std::string fmt(format);
  countTask = DeferredCalls::CallLerpSmooth(Ref<MonoBehaviour>(this), duration,
                                            [this, fmt, start, span](float p) {
                                              value = start + span * Mathf::Clamp01(p);
                                              text = NumberFormat::Format(fmt, value);
                                            });
}

// TextWithCountUpInfiniteFloat

std::string TextWithCountUpInfiniteFloat::Render(const InfiniteFloat& v) const {
  // decimalCount and minUnitIndex matter only in the last case, whole-number output without
  // Chinese numerals.
  if (isFloat) return isChineseNumerals ? v.ToChineseNumerals() : v.ToString();
  return isChineseNumerals ? v.ToChineseNumeralsInt() : v.ToStringInt(decimalCount, minUnitIndex);
}

void TextWithCountUpInfiniteFloat::ChangeValue(std::string_view format, InfiniteFloat newValue) {
  DeferredCalls::SafeStopTask(Ref<MonoBehaviour>(this), countTask);
  countTask = {};
  // The number is stored as well as shown, because the next CountUpAnimation starts from value.
  value = newValue;
  text = NumberFormat::Format(format, Render(newValue));
}

void TextWithCountUpInfiniteFloat::CountUpAnimation(std::string_view format, InfiniteFloat target,
                                                    float duration) {
  if (!ActiveInScene(*this)) {
    text = NumberFormat::Format(format, Render(target));
    return;
  }
  DeferredCalls::SafeStopTask(Ref<MonoBehaviour>(this), countTask);
  const InfiniteFloat start = value;
  // Start and span stay InfiniteFloat, so the steps are computed without squeezing the ends into a
  // plain float.
  const InfiniteFloat span = target - start;
  std::string fmt(format);
  countTask = DeferredCalls::CallLerpSmooth(Ref<MonoBehaviour>(this), duration,
                                            [this, fmt, start, span](float p) {
                                              value = start + span * p;
                                              text = NumberFormat::Format(fmt, Render(value));
                                            });
}

}  // namespace tl
