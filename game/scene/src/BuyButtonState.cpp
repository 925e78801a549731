/*
 * Lets the buy button be pressed only while the stage's coins cover the current player cost.
 */
#include "scene/BuyButtonState.h"

#include "flow/StageManager.h"

namespace tl {

void BuyButtonState::Update() {
  if (!button_buy || !StageManager::ExistsInstance()) return;
  Ref<StageManager> stage = StageManager::Instance();
  button_buy->interactable = stage->coinNum >= stage->GetPlayerCost();
}

}  // namespace tl
