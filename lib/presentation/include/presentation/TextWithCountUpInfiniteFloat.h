#pragma once
// A UI text that shows a big number and counts to a new one, rendered as the number's own text,
// in Chinese numeral units, or as a whole number with unit suffixes.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Task.h"
#include "platform/ui/Text.h"
#include "util/InfiniteFloat.h"

namespace tl {

class TextWithCountUpInfiniteFloat : public Text {
 public:
  InfiniteFloat value;
  TaskHandle countTask;
  bool isFloat = true;
  bool isChineseNumerals = false;
  std::uint32_t decimalCount = 1;
  int minUnitIndex = 3;

  void ChangeValue(std::string_view format, InfiniteFloat newValue);
  void CountUpAnimation(std::string_view format, InfiniteFloat target, float duration);
  // The argument given to the format for `v`.
  std::string Render(const InfiniteFloat& v) const;
};

}  // namespace tl
