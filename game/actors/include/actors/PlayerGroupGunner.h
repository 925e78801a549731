#pragma once
#include "actors/PlayerGroup.h"

namespace tl {

// The running group of gunner mode: a line abreast that shoots while it walks and is lost when
// it walks into a standing enemy.
class PlayerGroupGunner : public PlayerGroup {
 public:
  float formationInterval_x = 0.4f;

  void OnStartMove() override;
  void OnContact() override;
  void OnEveryUpdateFighting() override;
  void OnAttackRangeEnter() override;
  void DoAttack() override;
  void DoFormation();

 private:
  void Fire(const Ref<Player>& player);
};

}  // namespace tl
