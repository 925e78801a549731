#pragma once
// A UI text that counts between two numbers it is given, storing none itself; the final text
// is the exact target.
#include <string_view>

#include "platform/core/Task.h"
#include "platform/ui/Text.h"

namespace tl {

class TextWithCountUp : public Text {
 public:
  TaskHandle countTask;

  void CountUpAnimation(std::string_view format, int oldValue, int newValue, float duration);
  void CountUpAnimation(std::string_view format, float oldValue, float newValue, float duration);
};

}  // namespace tl
