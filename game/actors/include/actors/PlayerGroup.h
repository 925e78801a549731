#pragma once
// A running group: the fighters of one grid column during a run. This class holds the shared
// state, membership, the forward movement, the ray towards the enemy ahead and the arrival at
// a chest; the two kinds of group differ through the overridable hooks.
#include <vector>

#include "actors/Enemy.h"
#include "actors/PlayerAnimType.h"
#include "platform/core/LayerMask.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/physics/Physics.h"

namespace tl {

class Player;

class PlayerGroup : public MonoBehaviour {
 public:
  static constexpr float kRayLength = 10.0f;

  Ref<Transform> _trn;
  Ref<Transform> _container;
  Ref<Transform> _rayOrigin;

 protected:
  std::vector<Ref<Player>> playerList;

 public:
  float speed = 2.0f;
  float speedWhileAttacking = 0.5f;

 protected:
  Ref<Enemy> currentEnemy;

 public:
  int groupAtk = 0;
  float atkDelay = 0.25f;
  float atkInterval = 0.5f;
  float timer = 0.0f;
  float atkRange = 1.0f;
  int index = 0;
  bool isActive = false;
  bool isMoving = false;
  bool isFighting = false;
  bool isWaiting = false;
  bool isGoaled = false;
  bool isDefeated = false;
  LayerMask layerMask;

 protected:
  RaycastHit hit;
  Vector3 initPos;

 public:
  void SetGroup(int i, float speed, float speedWhileAttacking);
  void ActivateGroup();
  void CheckDistanceToEnemy();
  void AddPlayer(const Ref<Player>& player);
  void RemovePlayer(const Ref<Player>& player);
  void ReorderPlayerList();
  void RemoveGroup();
  // Switches the group off with its fighters' animation poses saved: they take them up again
  // when they are switched on.
  void SwitchOff();
  void PlayAnimAll(PlayerAnimType type, float duration);
  void ResetGroup();

  // Read-only views for the driver and the tests.
  const std::vector<Ref<Player>>& Players() const { return playerList; }
  const Ref<Enemy>& CurrentEnemy() const { return currentEnemy; }
  Vector3 InitPos() const { return initPos; }

  virtual void OnActivate() {}
  virtual void OnStartMove() {}
  virtual void OnContact() {}
  virtual void OnEveryUpdateFighting() {}
  virtual void OnAttackRangeEnter() {}
  virtual void OnResetGroup() {}
  virtual void DoAttack() {}
  virtual void TakeDamage(int damage) {}

  void Start() override;
  void Update() override;
  void OnTriggerEnter(Ref<Collider> other) override;

 protected:
  // The root that moves: `_trn`, else the component's own transform.
  Ref<Transform> Root() const;
  // The enemy on the object of the collider that the last ray hit, or null.
  Ref<Enemy> EnemyHit() const;

 private:
  void RecalcAtk();
};

}  // namespace tl
