#pragma once
// An enemy standing in its row and lane.
#include <memory>
#include <vector>

#include "actors/EnemyAnimType.h"
#include "actors/HpGauge.h"
#include "platform/anim/Animator.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Task.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/ui/TextMesh.h"

namespace tl {

class PlayerGroup;

class Enemy : public MonoBehaviour {
 public:
  static constexpr float kHitDelay = 0.1f;  // from the attack animation to the hit, real time

  Ref<Collider> _collider;
  Ref<HpGauge> _hpGauge;
  Ref<TextMesh> text_debug;
  bool isFighting = false;
  bool isWaiting = false;
  int tier = 0;
  int maxHp = 10;
  int currentHp = 10;
  int atk = 10;
  int coin = 5;
  float atkInterval = 0.5f;
  float timer = 0.0f;

 private:
  Ref<PlayerGroup> currentGroup;

 public:
  Ref<Animator> _animator;
  std::vector<Ref<Renderer>> _meshRenderers;
  std::vector<int> ignoreMatID;
  std::shared_ptr<Material> mat_death;

 private:
  std::vector<std::shared_ptr<Material>> initMatList;

 public:
  Enemy();

  bool IsAlive() const { return currentHp > 0; }
  // True from DoDefeat until the enemy is set up again or revived.
  bool IsDefeated() const { return defeated; }
  void Start() override;
  void SetEnemy(int tier, int hp, int atk, int coin);
  void StartBattle(const Ref<PlayerGroup>& group);
  void DoAttack();
  void TakeDamage(int damage);
  void DoDefeat();
  void DoRespawn();
  void InitMaterials();
  void SetMaterialToDeath();
  void UpdateDebugText();
  void PlayAnim(EnemyAnimType type, float duration);
  void ShowLv(bool isVisible);

  const Ref<PlayerGroup>& CurrentGroup() const { return currentGroup; }
  const std::vector<std::shared_ptr<Material>>& InitMatList() const { return initMatList; }

 private:
  void PlayAnim(int hash, float duration);
  // The attack clock: runs from a survived hit while engaged until the enemy attacks. Started
  // on demand, so that idle enemies cost nothing per frame.
  Task AttackClock();
  void EnsureAttackClock();

  TaskHandle clockTask;
  bool defeated = false;

  int anim_Idle;
  int anim_Dying;
  int anim_Hit;
  int anim_Attack;
};

}  // namespace tl
