// The XML reader: the input is a document read as a record, as a self-nesting record and as a
// big number. An error must be the reader's own (XmlFormatError); a record that reads back is
// written again and must read back equal, and a big number's texts must come out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "persistence/DataContractInfiniteFloat.h"
#include "persistence/StringExtensions.h"
#include "util/InfiniteFloat.h"

using namespace tl;

namespace {

enum class Mode { Warrior = 0, Gunner = 1 };

struct Cell {
  int posIndex = 0;
  int level = 0;
  TL_DATA_CONTRACT(Cell, posIndex, level)
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Record {
  int stage = 0;
  std::int64_t coins = 0;
  std::uint32_t flags = 0;
  bool sound = false;
  double ratio = 0;
  Mode mode = Mode::Warrior;
  std::string name;
  std::optional<int> bonus;
  std::vector<int> levels;
  std::vector<Cell> cells;
  TL_DATA_CONTRACT(Record, stage, coins, flags, sound, ratio, mode, name, bonus, levels, cells)
  friend bool operator==(const Record&, const Record&) = default;
};

struct Node {
  std::vector<Node> children;
  TL_DATA_CONTRACT(Node, children)
  friend bool operator==(const Node&, const Node&) = default;
};

template <class T>
void RoundTrip(std::string_view xml) {
  std::optional<T> read;
  try {
    read = StringExtensions::XMLToData<T>(xml);
  } catch (const XmlFormatError&) {
    return;
  }
  if (!read) return;
  // Compared as written, so that a NaN read back counts as the same value.
  const std::string written = StringExtensions::DataToXML(*read);
  std::optional<T> again = StringExtensions::XMLToData<T>(written);
  if (!again || StringExtensions::DataToXML(*again) != written) std::abort();
  if constexpr (std::is_same_v<T, InfiniteFloat>) {
    // A big number's texts come out for whatever pair was read.
    (void)read->ToString();
    (void)read->ToChineseNumerals();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view xml(reinterpret_cast<const char*>(data), size);
  RoundTrip<Record>(xml);
  RoundTrip<Node>(xml);
  RoundTrip<InfiniteFloat>(xml);
  return 0;
}
