#pragma once
// Greys the Buy button out while the player cannot pay for the next fighter (the button's
// colour companion fades its icon and labels with it).
#include "platform/core/MonoBehaviour.h"
#include "platform/ui/Button.h"

namespace tl {

class BuyButtonState : public MonoBehaviour {
 public:
  Ref<Button> button_buy;
  void Update() override;
};

}  // namespace tl
