#pragma once
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace tl {

// The panel of the merge phase: buy a fighter (with its price) and start the run.
class StartPanel : public MonoBehaviour {
 public:
  Ref<Button> button_start;
  Ref<Button> button_buy;
  Ref<Text> text_coin;  // the price of the next fighter
  Ref<GameObject> Icon_sword;
  Ref<GameObject> Icon_gun;

  void Start() override;
  void Show();
  void Hide();

 private:
  void UpdateCostText();
  bool bound = false;
};

}  // namespace tl
