#pragma once
// InfiniteFloat as a data contract: its data members are `value` and `index`.
#include <string_view>
#include <type_traits>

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
    // A pair that was read is put in normal form, as every operation would leave it: an
    // infinite or NaN mantissa becomes 1 with a warning.
    if constexpr (!std::is_const_v<Self>)
      self = InfiniteFloat::CreateInstance(self.value, self.index);
  }
};

}  // namespace tl
