#pragma once
#include <vector>

#include "actors/PlayerInfo.h"
#include "platform/storage/JsonUtility.h"

namespace tl {

// The saved form of the grid, in the order of the registry's fighter list.
struct PlayerInfoWrapper {
  std::vector<PlayerInfo> infos;
  TL_JSON_FIELDS(PlayerInfoWrapper, infos)
};

}  // namespace tl
