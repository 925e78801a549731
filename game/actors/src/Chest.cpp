/*
 * Plays the opening animation with an effect at the chest's position, and reads the open state
 * back from the animator instead of keeping a flag.
 */
#include "actors/Chest.h"

#include "actors/ActorManager.h"
#include "platform/core/Transform.h"

namespace tl {

Chest::Chest() : anim_Open(Animator::StringToHash("TreasureBox_open")) {}

void Chest::DoOpen() {
  if (_animator) _animator->CrossFadeInFixedTime(anim_Open, 0.0f);
  if (ActorManager::ExistsInstance())
    ActorManager::Instance()->CreateCommonFx(ActorManager::kChestOpenFx, transform()->position());
}

bool Chest::IsOpen() const {
  return _animator && _animator->GetCurrentAnimatorStateInfo(0).shortNameHash == anim_Open;
}

}  // namespace tl
