#pragma once
// The count shared by the count-up texts: from a start number to a target over a duration of
// smoothed frame time, each step formatting the shown number into the label through a composite
// format string ("{0}" is the number). On an object that is not active in the scene nothing
// counts: the target is shown at once (and a callback runs at once) while the stored value stays
// as it was, so a later count starts again from it.
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/MonoBehaviour.h"
#include "platform/core/Task.h"
#include "platform/math/Mathf.h"
#include "util/ActionExtensions.h"
#include "util/DeferredCalls.h"
#include "util/NumberFormat.h"

namespace tl {

// The int count-up on any label type with a `text` string (UI text, UI label, world label).
template <class Label>
class CountUpInt : public Label {
 public:
  using Action = std::function<void()>;

  int value = 0;
  TaskHandle countTask;

  // Stops a running count, stores the value and shows it at once.
  void ChangeValue(std::string_view format, int newValue) {
    DeferredCalls::SafeStopTask(Self(), countTask);
    countTask = {};
    value = newValue;
    Show(format, newValue);
  }

  void CountUpAnimation(std::string_view format, int target, float duration,
                        Action callback = ActionExtensions::EmptyAction) {
    if (!callback) callback = ActionExtensions::EmptyAction;
    if (!this->gameObjectPtr() || !this->gameObjectPtr()->activeInHierarchy()) {
      Show(format, target);
      callback();
      return;
    }
    DeferredCalls::SafeStopTask(Self(), countTask);
    const float start = static_cast<float>(value);
    const float span = static_cast<float>(target) - start;
    countTask = DeferredCalls::CallLerpSmooth(
        Self(), duration,
        [this, fmt = std::string(format), start, span](float p) {
          value = static_cast<int>(start + span * Mathf::Clamp01(p));
          Show(fmt, value);
        },
        std::move(callback));
  }

 protected:
  void Show(std::string_view format, int number) {
    this->text = NumberFormat::Format(format, number);
  }
  Ref<MonoBehaviour> Self() { return Ref<MonoBehaviour>(this); }
};

}  // namespace tl
