#pragma once
// The save files of the tag store; a file is named after its enumerator.
#include <cstdint>
#include <string>

namespace tl {

enum class PomeloStorageFilename : std::int32_t {
  Main_Data = 0,
  Settings_Data = 1,
  Wallet_Data = 2,
  Purchaser_Data = 3,
};

// The enumerator's name ("Main_Data"); a value outside the enumeration gives its number.
std::string ToString(PomeloStorageFilename filename);

}  // namespace tl
