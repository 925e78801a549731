#pragma once
// A UI text that shows a float and counts to a new one.
#include <string>
#include <string_view>

#include "platform/core/Task.h"
#include "platform/ui/Text.h"

namespace tl {

class TextWithCountUpFloat : public Text {
 public:
  float value = 0.0f;
  TaskHandle countTask;

  void ChangeValue(std::string_view format, float newValue);
  void CountUpAnimation(std::string_view format, float target, float duration);
};

}  // namespace tl
