/*
 * Answers a press on the buy button that bought nothing: the button shakes and a plate names the
 * reason. LateUpdate takes up a press by comparing the stage's purchase count with the one
 * remembered at the end of the previous LateUpdate. The shake and the message then run on their
 * own unscaled timers.
 */
#include "scene/BuyRefusal.h"

#include <cmath>

#include "actors/ActorManager.h"
#include "flow/StageManager.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"

namespace tl {

void BuyRefusal::Start() {
  if (Ref<RectTransform> rt = button_buy ? button_buy->GetComponent<RectTransform>() : Ref<RectTransform>())
    home_ = rt->anchoredPosition;
  if (StageManager::ExistsInstance()) purchasesSeen_ = StageManager::Instance()->purchaseNum;
  // The purchase itself answers the same click; whether it bought is seen at the end of the frame.
  if (messagePlate) messagePlate->SetActive(false);
}

void BuyRefusal::LateUpdate() {
  const float dt = Time::unscaledDeltaTime();
  if (pressed_ && StageManager::ExistsInstance()) {
    pressed_ = false;
    auto stage = StageManager::Instance();
    if (stage->purchaseNum == purchasesSeen_) {
      // Coins are checked first, so a refusal with enough coins is put down to a full grid.
      reason_ = stage->coinNum < stage->GetPlayerCost() ? kNoCoins : kGridFull;
      shake_ = 0.0f;
      shown_ = 0.0f;
      if (message) message->text = reason_;
      if (messagePlate) messagePlate->SetActive(true);
    }
  }
  if (StageManager::ExistsInstance()) purchasesSeen_ = StageManager::Instance()->purchaseNum;
  Ref<RectTransform> rt = button_buy ? button_buy->GetComponent<RectTransform>() : Ref<RectTransform>();
  if (rt && shake_ < shakeSeconds) {
    shake_ += dt;
    const float t = std::min(1.0f, shake_ / shakeSeconds);
    // Three full swings that die away: at t = 0.25 the sine is -1 and the offset -0.75 of
    // shakeWidth.
    const float x = shakeWidth * std::sin(t * 6.0f * 3.14159265f) * (1.0f - t);
    rt->anchoredPosition = home_ + Vector2(t < 1.0f ? x : 0.0f, 0.0f);
  }
  if (shown_ < messageSeconds) {
    shown_ += dt;
    if (shown_ >= messageSeconds && messagePlate) messagePlate->SetActive(false);
  }
}

}  // namespace tl
