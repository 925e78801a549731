/*
 * Moves a group of fighters along its lane and tells subclasses what it meets. While moving, each
 * update advances the root and casts a ray ahead; a near hit stops the group and calls OnContact,
 * and a hit within attack range calls OnAttackRangeEnter. The fighting step then runs in the same
 * frame if the group is still active. Touching a trigger ends the advance, and ResetGroup returns
 * the group to its starting state for another run.
 */
#include "actors/PlayerGroup.h"

#include <algorithm>

#include "actors/ActorManager.h"
#include "actors/Chest.h"
#include "actors/Player.h"
#include "flow/StageManager.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "presentation/ResumeAnimator.h"

namespace tl {

Ref<Transform> PlayerGroup::Root() const { return _trn ? _trn : transform(); }

void PlayerGroup::Start() { initPos = Root()->position(); }

void PlayerGroup::Update() {
  if (!isActive) return;
  if (isMoving) {
    float v = isFighting ? speedWhileAttacking : speed;
    Ref<Transform> root = Root();
    root->set_position(root->position() + root->forward() * (v * Time::deltaTime()));
    CheckDistanceToEnemy();
  }
  // Tested again because the distance check above may have ended the run in this very frame.
  if (isActive && isFighting) OnEveryUpdateFighting();
}

void PlayerGroup::CheckDistanceToEnemy() {
  Vector3 origin = _rayOrigin ? _rayOrigin->position() : Root()->position();
  if (Physics::Raycast(origin, Vector3::forward(), hit, kRayLength, layerMask)) {
    if (hit.distance < StageManager::Instance()->GetContactDist()) {
      isMoving = false;
      OnContact();
      // A contact that ended the group's run (a gunner group is lost) leaves nothing to aim at.
      if (!isActive) return;
    }
    if (hit.distance < atkRange) {
      OnAttackRangeEnter();
      return;
    }
  }
  // Reached when the ray hits nothing or the hit lies at or beyond atkRange. The next moving frame
  // then uses the normal speed instead of the attacking one.
  isFighting = false;
}

Ref<Enemy> PlayerGroup::EnemyHit() const {
  if (!hit.collider) return {};
  return hit.collider->gameObject()->GetComponent<Enemy>();
}

void PlayerGroup::OnTriggerEnter(Ref<Collider> other) {
  // Only a group out on its lane can arrive anywhere; an idle or stopped group ignores contacts.
  if (!isActive || !other) return;
  // Cleared before the chest test, so whatever collider is met ends the advance, but only a chest
  // marks the goal. It also keeps a second contact from reporting again.
  isActive = false;
  Ref<Chest> chest = other->gameObject()->GetComponent<Chest>();
  if (!chest) return;
  isGoaled = true;
  StageManager::Instance()->OnChestOpen(Ref<PlayerGroup>(this), chest);
}

void PlayerGroup::SetGroup(int i, float speed_, float speedWhileAttacking_) {
  index = i;
  speed = speed_;
  speedWhileAttacking = speedWhileAttacking_;
  groupAtk = 0;
}

void PlayerGroup::RecalcAtk() {
  groupAtk = 0;
  for (const auto& p : playerList)
    if (p) groupAtk += p->atk;
}

void PlayerGroup::AddPlayer(const Ref<Player>& player) {
  playerList.push_back(player);
  // The world position is kept, so joining the group does not move the fighter; the formation does
  // that later.
  player->transform()->SetParent(_container ? _container : transform(), true);
  RecalcAtk();
}

void PlayerGroup::RemovePlayer(const Ref<Player>& player) {
  auto it = std::find(playerList.begin(), playerList.end(), player);
  if (it != playerList.end()) playerList.erase(it);
  // Done even if the fighter was not in the list; a null one only leads to a recalculation.
  if (player) player->transform()->SetParent(ActorManager::Instance()->playerContainer, true);
  RecalcAtk();
}

void PlayerGroup::ReorderPlayerList() {
  std::stable_sort(playerList.begin(), playerList.end(),
                   [](const Ref<Player>& a, const Ref<Player>& b) {
                     // Highest cell first: cells 2, 5, 3 become 5, 3, 2. Formations place fighters
                     // by list index, so this order decides their places. Entries must not be
                     // null.
                     return a->posIndex > b->posIndex;
                   });
}

void PlayerGroup::ActivateGroup() {
  // An empty group never becomes active; its object is switched off until ResetGroup turns it on
  // again.
  if (playerList.empty()) {
    SwitchOff();
  } else {
    isActive = true;
    isMoving = true;
    OnActivate();
    OnStartMove();
  }
  if (!StageManager::Instance()->PLAYER_TEXT_VISIBLE_ON_START)
    for (const auto& p : playerList) p->ShowLv(false);
}

void PlayerGroup::RemoveGroup() { SwitchOff(); }

void PlayerGroup::SwitchOff() {
  ResumeAnimator::RestoreAnimator(gameObject());
  gameObject()->SetActive(false);
}

void PlayerGroup::PlayAnimAll(PlayerAnimType type, float duration) {
  for (const auto& p : playerList)
    if (p) p->PlayAnim(type, duration);
}

void PlayerGroup::ResetGroup() {
  // Fighters still in the group (it stopped without being defeated) were already put back at
  // their cells; they leave the container first so that moving the root does not carry them.
  Ref<Transform> home = ActorManager::Instance()->playerContainer;
  for (const auto& p : playerList)
    if (p) p->transform()->SetParent(home, true);
  // Relies on Start having recorded initPos before the group first moved.
  Root()->set_position(initPos);
  groupAtk = 0;
  isActive = isMoving = isFighting = isWaiting = isGoaled = isDefeated = false;
  playerList.clear();
  gameObject()->SetActive(true);
  // Called last, so a subclass finds the list empty and the flags already cleared.
  OnResetGroup();
}

}  // namespace tl
