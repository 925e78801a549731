#include "actors/Enemy.h"

#include <algorithm>
#include <string>

#include "actors/ActorManager.h"
#include "actors/DamageNumbers.h"
#include "actors/PlayerGroup.h"
#include "flow/CountText.h"
#include "flow/StageManager.h"
#include "platform/core/Time.h"
#include "platform/tween/Tween.h"

namespace tl {

Enemy::Enemy()
    : anim_Idle(Animator::StringToHash("EnemyIdle")),
      anim_Dying(Animator::StringToHash("EnemyDying")),
      anim_Hit(Animator::StringToHash("EnemyHit")),
      anim_Attack(Animator::StringToHash("EnemyAttack")) {}

void Enemy::Start() {
  UpdateDebugText();
  initMatList.clear();
  for (const auto& r : _meshRenderers) {
    if (!r) continue;
    for (const auto& m : r->sharedMaterials) initMatList.push_back(m);
  }
  EnsureAttackClock();
}

void Enemy::SetEnemy(int tier_, int hp, int atk_, int coin_) {
  tier = tier_;
  maxHp = hp;
  currentHp = hp;
  defeated = false;
  atk = atk_;
  coin = coin_;
  PlayAnim(EnemyAnimType::Idle, 0.0f);
  UpdateDebugText();
}

void Enemy::StartBattle(const Ref<PlayerGroup>& group) {
  currentGroup = group;
  isFighting = true;
  isWaiting = true;
}

void Enemy::EnsureAttackClock() {
  if (!isFighting || isWaiting || clockTask.IsRunning()) return;
  if (!gameObject()->activeInHierarchy()) return;
  clockTask = StartCoroutine(AttackClock());
}

Task Enemy::AttackClock() {
  // The clock ticks once per frame after the frame in which it was started, like a per-frame
  // step registered at set-up; it ends as soon as the enemy stops counting.
  co_await WaitForNextFrame();
  while (isFighting && !isWaiting) {
    if (atkInterval < timer) {
      timer = 0.0f;
      DoAttack();
    } else {
      timer += Time::deltaTime();
    }
    if (!isFighting || isWaiting) break;
    co_await WaitForNextFrame();
  }
}

void Enemy::DoAttack() {
  isWaiting = true;
  PlayAnim(EnemyAnimType::Attack, 0.0f);
  Ref<Enemy> self(this);
  Tweens::DelayedCall(
      kHitDelay,
      [self] {
        if (!self) return;
        const Ref<PlayerGroup>& group = self->currentGroup;
        // A group that was switched off takes no more hits; one that has stopped refuses them
        // itself (its TakeDamage).
        if (!group || !group->gameObject()->activeInHierarchy()) return;
        group->TakeDamage(self->atk);
      },
      true);
}

void Enemy::TakeDamage(int damage) {
  // A defeated enemy takes no further damage (and pays its coins only once). The guard is the
  // defeat itself, not the HP: an enemy set up with 0 HP or less falls to its first blow.
  if (defeated) return;
  // The number rises in front of the top of the face that looks at the fighters: above their
  // heads and below the enemy's HP.
  DamageNumbers::Pop(this, transform()->position() + Vector3(0.0f, 1.05f, -0.45f), damage, false);
  currentHp -= damage;
  if (currentHp < 1) {
    DoDefeat();
    return;
  }
  isWaiting = false;
  timer = 0.0f;
  UpdateDebugText();
  PlayAnim(EnemyAnimType::Hit, 0.0f);
  auto stage = StageManager::Instance();
  if (_hpGauge) {
    if (stage->ENEMY_HP_VISIBLE && !_hpGauge->gameObject()->activeSelf()) _hpGauge->Show();
    _hpGauge->SetHP(static_cast<float>(currentHp) / static_cast<float>(maxHp));
  }
  EnsureAttackClock();
}

void Enemy::DoDefeat() {
  defeated = true;
  if (_collider) _collider->set_enabled(false);
  if (text_debug) text_debug->text.clear();
  PlayAnim(EnemyAnimType::Dying, 0.0f);
  SetMaterialToDeath();
  if (_hpGauge) _hpGauge->Hide();
  StageManager::Instance()->AddCoin(coin);
  if (ActorManager::ExistsInstance())
    ActorManager::Instance()->CreateCommonFx(ActorManager::kCoinFx,
                                             transform()->position() + Vector3(0.0f, 1.0f, 0.0f));
}

void Enemy::DoRespawn() {
  defeated = false;
  currentHp = maxHp;
  UpdateDebugText();
  PlayAnim(EnemyAnimType::Idle, 0.5f);
  InitMaterials();
  if (_collider) _collider->set_enabled(true);
  if (_hpGauge) _hpGauge->Hide();
  gameObject()->SetActive(true);
}

void Enemy::SetMaterialToDeath() {
  for (const auto& r : _meshRenderers) {
    if (!r) continue;
    std::vector<std::shared_ptr<Material>> mats = r->sharedMaterials;
    for (std::size_t i = 0; i < mats.size(); ++i) {
      bool keep = std::find(ignoreMatID.begin(), ignoreMatID.end(), static_cast<int>(i)) !=
                  ignoreMatID.end();
      if (!keep) mats[i] = mat_death;
    }
    r->sharedMaterials = std::move(mats);
  }
}

void Enemy::InitMaterials() {
  std::size_t next = 0;
  for (const auto& r : _meshRenderers) {
    if (!r) continue;
    std::vector<std::shared_ptr<Material>> mats = r->sharedMaterials;
    for (std::size_t i = 0; i < mats.size() && next < initMatList.size(); ++i)
      mats[i] = initMatList[next++];
    r->sharedMaterials = std::move(mats);
  }
}

void Enemy::UpdateDebugText() {
  if (!text_debug) return;
  bool lv = StageManager::Instance()->ENEMY_TEXT_TYPE == TextType::Lv;
  text_debug->text = CountText(lv ? tier + 1 : currentHp);
}

void Enemy::PlayAnim(EnemyAnimType type, float duration) {
  switch (type) {
    case EnemyAnimType::Idle: PlayAnim(anim_Idle, duration); break;
    case EnemyAnimType::Attack: PlayAnim(anim_Attack, duration); break;
    case EnemyAnimType::Hit: PlayAnim(anim_Hit, duration); break;
    case EnemyAnimType::Dying: PlayAnim(anim_Dying, duration); break;
  }
}

void Enemy::PlayAnim(int hash, float duration) {
  if (_animator) _animator->CrossFadeInFixedTime(hash, duration);
}

void Enemy::ShowLv(bool isVisible) {
  if (text_debug) text_debug->gameObject()->SetActive(isVisible);
}

}  // namespace tl
