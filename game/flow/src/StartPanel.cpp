/*
 * Links the start and buy buttons to the stage controller, and shows the fighter price and the
 * current mode's icon.
 */
#include "flow/StartPanel.h"

#include <string>

#include "flow/StageManager.h"

namespace tl {

void StartPanel::Start() {
  // Subscribes once even if Start runs again; a second subscription would make one press buy
  // twice.
  if (!bound) {
    bound = true;
    Ref<Object> owner(gameObject());
    if (button_start)
      button_start->onClick.Subscribe(owner, [this] {
        StageManager::Instance()->StartGame();
        Hide();
      });
    if (button_buy)
      button_buy->onClick.Subscribe(owner, [this] {
        if (StageManager::Instance()->PurchasePlayer()) UpdateCostText();
      });
  }
  bool gunner = StageManager::Instance()->gameMode == GameMode::Gunner;
  if (Icon_sword) Icon_sword->SetActive(!gunner);
  if (Icon_gun) Icon_gun->SetActive(gunner);
}

void StartPanel::Show() {
  UpdateCostText();
  gameObject()->SetActive(true);
}

void StartPanel::Hide() { gameObject()->SetActive(false); }

void StartPanel::UpdateCostText() {
  // Despite its name, text_coin shows the fighter's price, not the coins owned.
  if (text_coin) text_coin->text = std::to_string(StageManager::Instance()->GetPlayerCost());
}

}  // namespace tl
