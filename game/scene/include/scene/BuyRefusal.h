#pragma once
// A press of Buy that buys nothing shakes the button and says why under it: "Not enough coins"
// or "Grid full". It sits on the Buy button and hears its clicks, also while the button is
// greyed out (not interactable).
#include <string>

#include "platform/core/MonoBehaviour.h"
#include "platform/input/EventSystems.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace tl {

class BuyRefusal : public MonoBehaviour, public IPointerClickHandler {
 public:
  static constexpr const char* kNoCoins = "Not enough coins";
  static constexpr const char* kGridFull = "Grid full";

  Ref<Button> button_buy;
  Ref<Text> message;
  Ref<GameObject> messagePlate;  // shown with the message
  float shakeSeconds = 0.4f;
  float shakeWidth = 24.0f;  // canvas units
  float messageSeconds = 1.5f;

  void Start() override;
  void LateUpdate() override;
  void OnPointerClick(PointerEventData&) override { pressed_ = true; }
  // The reason shown last ("" before any refusal).
  const std::string& Reason() const { return reason_; }
  bool IsShaking() const { return shake_ < shakeSeconds; }

 private:
  bool pressed_ = false;
  int purchasesSeen_ = 0;
  float shake_ = 1e9f;
  float shown_ = 1e9f;
  Vector2 home_;
  std::string reason_;
};

}  // namespace tl
