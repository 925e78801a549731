#pragma once
#include "actors/PlayerGroup.h"

namespace tl {

// The running group of warrior mode: a zig-zag column that fights blow for blow at contact.
class PlayerGroupWarrior : public PlayerGroup {
 public:
  float formationInterval_x = 0.4f;
  float formationInterval_z = 0.4f;
  int maxTier = 0;
};

}  // namespace tl
