#pragma once
#include "actors/PlayerGroup.h"

namespace tl {

// The running group of warrior mode: a zig-zag column that fights blow for blow at contact.
class PlayerGroupWarrior : public PlayerGroup {
 public:
  static constexpr float kHitDelay = 0.1f;  // from the slash to the blow landing, real time

  float formationInterval_x = 0.4f;
  float formationInterval_z = 0.4f;
  int maxTier = 0;

  void OnActivate() override;
  void OnStartMove() override;
  void OnContact() override;
  void OnEveryUpdateFighting() override;
  void OnResetGroup() override {}
  void DoAttack() override;
  void TakeDamage(int damage) override;
  void DoFormation(bool isInit);

 private:
  void LandBlow();
};

}  // namespace tl
