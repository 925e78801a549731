#pragma once
// A running group: the fighters of one grid column during a run. This class holds the shared
// state and membership; the two kinds of group differ through the overridable hooks.
#include <vector>

#include "actors/Enemy.h"
#include "actors/PlayerAnimType.h"
#include "platform/LayerMask.h"
#include "platform/MonoBehaviour.h"
#include "platform/Physics.h"

namespace tl {

class Player;

class PlayerGroup : public MonoBehaviour {
 public:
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
  void AddPlayer(const Ref<Player>& player);
  void RemovePlayer(const Ref<Player>& player);
  void ReorderPlayerList();
  void RemoveGroup();
  void PlayAnimAll(PlayerAnimType type, float duration);
  void ResetGroup();

  const std::vector<Ref<Player>>& Players() const { return playerList; }

  virtual void OnActivate() {}
  virtual void OnStartMove() {}
  virtual void OnContact() {}
  virtual void OnEveryUpdateFighting() {}
  virtual void OnAttackRangeEnter() {}
  virtual void OnResetGroup() {}
  virtual void DoAttack() {}
  virtual void TakeDamage(int damage) {}

  void Start() override;

 private:
  void RecalcAtk();
};

}  // namespace tl
