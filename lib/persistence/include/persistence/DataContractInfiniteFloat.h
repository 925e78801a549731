#pragma once
// InfiniteFloat as a data contract: its data members are `value` and `index`.
#include <string_view>

#include "persistence/DataContractXml.h"
#include "util/InfiniteFloat.h"

namespace tl {

template <>
struct DataContract<InfiniteFloat> {
  static constexpr std::string_view Name() { return "InfiniteFloat"; }
  template <class Self, class V>
  static void Members(Self& self, V&& visit) {
    visit("value", self.value);
    visit("index", self.index);
  }
};

}  // namespace tl
