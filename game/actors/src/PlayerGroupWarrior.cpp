#include "actors/PlayerGroupWarrior.h"

#include <algorithm>
#include <vector>

#include "actors/ActorManager.h"
#include "actors/DamageNumbers.h"
#include "actors/Player.h"
#include "flow/StageManager.h"
#include "platform/core/Time.h"
#include "platform/tween/Tween.h"

namespace tl {

void PlayerGroupWarrior::OnActivate() { DoFormation(true); }

void PlayerGroupWarrior::OnStartMove() { PlayAnimAll(PlayerAnimType::warrior_Run, 0.5f); }

void PlayerGroupWarrior::OnContact() {
  isMoving = false;
  isFighting = true;
  PlayAnimAll(PlayerAnimType::warrior_Idle, 0.0f);
  currentEnemy = EnemyHit();
  if (currentEnemy) currentEnemy->StartBattle(Ref<PlayerGroup>(this));
  timer = atkDelay;
}

void PlayerGroupWarrior::OnEveryUpdateFighting() {
  if (atkInterval < timer) {
    timer = 0.0f;
    DoAttack();
  } else {
    timer += Time::deltaTime();
  }
}

void PlayerGroupWarrior::DoAttack() {
  isFighting = false;
  PlayAnimAll(PlayerAnimType::warrior_Slash, 0.0f);
  Ref<PlayerGroupWarrior> self(this);
  Tweens::DelayedCall(
      kHitDelay,
      [self] {
        if (self) self->LandBlow();
      },
      true);
}

void PlayerGroupWarrior::LandBlow() {
  // The run may have ended while the blade was in the air (the group reset or switched off).
  if (!isActive || !gameObject()->activeInHierarchy()) return;
  auto actors = ActorManager::Instance();
  Vector3 pos = Root()->position();
  actors->CreateSwordHitFx(maxTier, pos + Vector3(0.0f, 1.0f, 1.0f));
  actors->CreateSlashFx(maxTier, pos + Vector3(0.0f, 0.0f, 0.6f));
  if (currentEnemy) currentEnemy->TakeDamage(groupAtk);
  if (!currentEnemy || currentEnemy->currentHp <= 0) {
    isMoving = true;
    OnStartMove();
  } else {
    isWaiting = true;
  }
}

void PlayerGroupWarrior::TakeDamage(int damage) {
  // An answer that reaches a group no longer out on its lane changes nothing.
  if (!isActive) return;
  std::vector<Ref<Player>> fighters = playerList;
  // One number for the answer, which strikes every fighter alike: in the middle of those it
  // strikes, on the camera's side of the nearest, over their bodies (so it keeps below the
  // numbers of their own blows and the enemy's HP).
  Vector3 sum;
  float nearest = 0.0f;
  int struck = 0;
  for (const auto& p : fighters) {
    if (!p || p->currentHp <= 0) continue;
    const Vector3 at = p->transform()->position();
    nearest = struck == 0 ? at.z : std::min(nearest, at.z);
    sum += at;
    ++struck;
  }
  if (struck > 0) {
    Vector3 at = sum / static_cast<float>(struck);
    DamageNumbers::Pop(this, Vector3(at.x, at.y + 0.6f, nearest - 0.3f), damage, true);
  }
  for (const auto& p : fighters)
    if (p && p->currentHp > 0) p->TakeDamage(damage);
  for (const auto& p : fighters) {
    if (!p || p->currentHp > 0) continue;
    p->DoDefeat();
    RemovePlayer(p);
  }
  bool anyAlive = false;
  for (const auto& p : playerList) anyAlive = anyAlive || (p && p->currentHp > 0);
  if (anyAlive) {
    isFighting = true;
    isWaiting = false;
    DoFormation(false);
  } else {
    isActive = false;
    StageManager::Instance()->OnGroupDefeat(Ref<PlayerGroup>(this));
  }
}

void PlayerGroupWarrior::DoFormation(bool isInit) {
  for (std::size_t i = 0; i < playerList.size(); ++i) {
    const Ref<Player>& p = playerList[i];
    if (!p || p->currentHp <= 0) continue;
    Ref<Transform> t = p->_trn ? p->_trn : p->transform();
    float x = isInit ? formationInterval_x * static_cast<float>(i % 2) - formationInterval_x * 0.5f
                     : t->localPosition().x;
    Tweens::Kill(Ref<Object>(t), false);
    Tweens::LocalMove(t, Vector3(x, 0.0f, -formationInterval_z * static_cast<float>(i)), 0.4f);
    if (p->tier > maxTier) maxTier = p->tier;
  }
}

}  // namespace tl
