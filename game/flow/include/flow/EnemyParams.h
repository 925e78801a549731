#pragma once

namespace tl {

// Enemy stats of one tier.
struct EnemyParams {
  int hp = 0;
  int atk = 0;
  int coin = 0;
};

}  // namespace tl
