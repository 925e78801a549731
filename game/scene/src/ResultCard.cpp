/*
 * Plays an entrance each time the card is enabled: it rises to its resting place while scaling to
 * full size.
 */
#include "scene/ResultCard.h"

#include "platform/core/GameObject.h"

namespace tl {

void ResultCard::Awake() {
  move_ = GetComponent<MoveTo>();
  if (!move_) move_ = gameObject()->AddComponent<MoveTo>();
  scale_ = GetComponent<LocalScaleTo>();
  if (!scale_) scale_ = gameObject()->AddComponent<LocalScaleTo>();
  // Taken once, so that every replay ends at the same place even if the card was disabled halfway
  // through a move.
  home_ = move_->InitializePosition();
}

void ResultCard::OnEnable() {
  if (!move_ || !scale_) return;
  move_->ChangePosition(home_ - Vector3(0.0f, rise, 0.0f), home_, seconds, EasingType::Smooth);
  scale_->ChangeLocalScale(Vector3::one() * startScale, Vector3::one(), seconds, EasingType::Smooth);
  // Shown in the start pose from the first frame on.
  transform()->set_position(home_ - Vector3(0.0f, rise, 0.0f));
  transform()->set_localScale(Vector3::one() * startScale);
}

}  // namespace tl
