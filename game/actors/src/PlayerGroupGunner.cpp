/*
 * Lets a group of gunners fire while it advances. Entering attack range turns fighting on, after
 * which each fighter's own timer decides when it shoots, so shots need not fall together. Contact
 * with an enemy defeats the whole group at once and reports it to StageManager.
 */
#include "actors/PlayerGroupGunner.h"

#include <vector>

#include "actors/ActorManager.h"
#include "actors/Player.h"
#include "flow/StageManager.h"
#include "platform/core/Debug.h"
#include "platform/core/Time.h"
#include "platform/tween/Tween.h"

namespace tl {

void PlayerGroupGunner::OnStartMove() {
  PlayAnimAll(PlayerAnimType::gun_idle, 0.1f);
  DoFormation();
}

void PlayerGroupGunner::OnContact() {
  Debug::Log("Gun OnContact");
  if (currentEnemy) currentEnemy->PlayAnim(EnemyAnimType::Attack, 0.0f);
  // Works on a copy because RemovePlayer erases from playerList, which would upset a loop running
  // over it.
  std::vector<Ref<Player>> fighters = playerList;
  for (const auto& p : fighters) {
    if (!p) continue;
    p->DoDefeat();
    RemovePlayer(p);
  }
  isFighting = false;
  // Cleared before the report; the base class checks it after OnContact and skips the attack-range
  // step.
  isActive = false;
  StageManager::Instance()->OnGroupDefeat(Ref<PlayerGroup>(this));
}

void PlayerGroupGunner::OnEveryUpdateFighting() {
  float dt = Time::deltaTime();
  std::vector<Ref<Player>> fighters = playerList;
  for (const auto& p : fighters)
    if (p && p->ElapseShotTimer(dt)) Fire(p);
}

void PlayerGroupGunner::OnAttackRangeEnter() {
  isFighting = true;
  currentEnemy = EnemyHit();
}

void PlayerGroupGunner::DoAttack() {
  std::vector<Ref<Player>> fighters = playerList;
  for (const auto& p : fighters)
    if (p) Fire(p);
}

void PlayerGroupGunner::Fire(const Ref<Player>& p) {
  auto actors = ActorManager::Instance();
  p->PlayAnim(PlayerAnimType::gun_shot, 0.0f);
  Ref<Transform> root = p->_trn ? p->_trn : p->transform();
  // A fighter without a shot point fires from its root position.
  Vector3 muzzle = p->_shotPos ? p->_shotPos->position() : root->position();
  actors->CreateShot(p->tier, p->atk, muzzle);
  if (p->withCartridge)
    actors->CreateCartridgeFx(p->tier, root->position() + Vector3(0.0f, 1.0f, 0.0f));
}

void PlayerGroupGunner::DoFormation() {
  std::size_t n = playerList.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Ref<Player>& p = playerList[i];
    if (!p) continue;
    Ref<Transform> t = p->_trn ? p->_trn : p->transform();
    // Stops an earlier tween on this transform so that two moves do not pull it to different
    // places.
    Tweens::Kill(Ref<Object>(t), false);
    // Spreads the row evenly around the group's centre. Three fighters at an interval of 1 get x =
    // -1, 0 and 1; a single one gets 0.
    float x = formationInterval_x * static_cast<float>(i) -
              formationInterval_x * 0.5f * static_cast<float>(n - 1);
    Tweens::LocalMove(t, Vector3(x, 0.0f, 0.0f), 0.4f);
  }
}

}  // namespace tl
