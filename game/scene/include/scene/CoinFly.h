#pragma once
// The coins of a defeated enemy fly from where it stood on screen to the coin counter of the HUD.
#include <vector>

#include "platform/core/MonoBehaviour.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace tl {

class CoinFly : public MonoBehaviour {
 public:
  Ref<Canvas> canvas;
  Ref<RectTransform> target;  // the counter's coin icon
  float seconds = 0.55f;
  int fontSize = 64;

  void LateUpdate() override;
  // Coins on their way now.
  int flying() const { return flying_; }

 private:
  void Launch(Vector2 screenFrom);
  std::vector<bool> alive_;
  int flying_ = 0;
};

}  // namespace tl
