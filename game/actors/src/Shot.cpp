#include "actors/Shot.h"

namespace tl {

void Shot::SetShot(int tier_, int damage_, float speed_) {
  tier = tier_;
  damage = damage_;
  speed = speed_;
  isActive = true;
}

}  // namespace tl
