// The row-text parsers: an enemy row ("1,2,1,1,3") and the library's comma list. Either the
// text is refused with the parser's own error or the numbers read, written back with commas,
// read again the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "flow/StageManager.h"
#include "persistence/StringExtensions.h"

using namespace tl;

namespace {

std::string Join(const std::vector<int>& numbers) {
  std::string s;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i) s += ',';
    s += std::to_string(numbers[i]);
  }
  return s;
}

template <class Parse>
void Check(std::string_view text, Parse parse) {
  std::vector<int> numbers;
  try {
    numbers = parse(text);
  } catch (const std::invalid_argument&) {
    return;
  } catch (const std::out_of_range&) {
    return;
  }
  if (numbers.empty() || parse(Join(numbers)) != numbers) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(text, [](std::string_view s) { return StageManager::ParseRowLevels(s); });
  Check(text, [](std::string_view s) { return StringExtensions::ToIntList(std::optional<std::string_view>(s)); });
  return 0;
}
