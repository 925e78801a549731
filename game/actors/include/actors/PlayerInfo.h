#pragma once
#include "platform/storage/JsonUtility.h"

namespace tl {

// One fighter of the saved grid: its cell (0 ... 14) and its tier.
struct PlayerInfo {
  int posIndex = 0;
  int tier = 0;
  TL_JSON_FIELDS(PlayerInfo, posIndex, tier)
};

}  // namespace tl
