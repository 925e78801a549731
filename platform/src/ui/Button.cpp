/*
 * Fires onClick for a left click or a direct Press, if enabled and interactable.
 */
#include "platform/ui/Button.h"

namespace tl {

void Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  Press();
}

}  // namespace tl
