#pragma once
#include "actors/PlayerGroup.h"

namespace tl {

// The running group of gunner mode: a line abreast that shoots while it walks.
class PlayerGroupGunner : public PlayerGroup {
 public:
  float formationInterval_x = 0.4f;
};

}  // namespace tl
