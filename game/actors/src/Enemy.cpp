#include "actors/Enemy.h"

#include <string>

#include "flow/StageManager.h"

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
}

void Enemy::SetEnemy(int tier_, int hp, int atk_, int coin_) {
  tier = tier_;
  maxHp = hp;
  currentHp = hp;
  atk = atk_;
  coin = coin_;
  PlayAnim(EnemyAnimType::Idle, 0.0f);
  UpdateDebugText();
}

void Enemy::UpdateDebugText() {
  if (!text_debug) return;
  bool lv = StageManager::Instance()->ENEMY_TEXT_TYPE == TextType::Lv;
  text_debug->text = std::to_string(lv ? tier + 1 : currentHp);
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
