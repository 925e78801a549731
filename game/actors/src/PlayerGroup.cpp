#include "actors/PlayerGroup.h"

#include <algorithm>

#include "actors/ActorManager.h"
#include "actors/Player.h"
#include "flow/StageManager.h"

namespace tl {

void PlayerGroup::Start() { initPos = transform()->position(); }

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
  player->transform()->SetParent(_container ? _container : transform(), true);
  RecalcAtk();
}

void PlayerGroup::RemovePlayer(const Ref<Player>& player) {
  auto it = std::find(playerList.begin(), playerList.end(), player);
  if (it != playerList.end()) playerList.erase(it);
  if (player) player->transform()->SetParent(ActorManager::Instance()->playerContainer, true);
  RecalcAtk();
}

void PlayerGroup::ReorderPlayerList() {
  std::stable_sort(playerList.begin(), playerList.end(),
                   [](const Ref<Player>& a, const Ref<Player>& b) {
                     return a->posIndex > b->posIndex;
                   });
}

void PlayerGroup::ActivateGroup() {
  if (playerList.empty()) {
    gameObject()->SetActive(false);
  } else {
    isActive = true;
    isMoving = true;
    OnActivate();
    OnStartMove();
  }
  if (!StageManager::Instance()->PLAYER_TEXT_VISIBLE_ON_START)
    for (const auto& p : playerList) p->ShowLv(false);
}

void PlayerGroup::RemoveGroup() { gameObject()->SetActive(false); }

void PlayerGroup::PlayAnimAll(PlayerAnimType type, float duration) {
  for (const auto& p : playerList)
    if (p) p->PlayAnim(type, duration);
}

void PlayerGroup::ResetGroup() {
  transform()->set_position(initPos);
  groupAtk = 0;
  isActive = isMoving = isFighting = isWaiting = isGoaled = isDefeated = false;
  playerList.clear();
  gameObject()->SetActive(true);
  OnResetGroup();
}

}  // namespace tl
