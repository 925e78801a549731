/*
 * Holds an on/off state, shows it by enabling a graphic, and flips it on a left click.
 */
#include "platform/ui/Toggle.h"

#include "platform/ui/Graphic.h"

namespace tl {

void Toggle::Start() {
  if (graphic) graphic->set_enabled(isOn_);
}

void Toggle::set_isOn(bool value) {
  Set(value, true);
}
void Toggle::SetIsOnWithoutNotify(bool value) {
  Set(value, false);
}

void Toggle::Set(bool value, bool notify) {
  // Done before the early return, so the graphic is brought in line even when the value stays the
  // same.
  if (graphic) graphic->set_enabled(value);
  if (isOn_ == value) return;
  isOn_ = value;
  if (notify) onValueChanged.Invoke(value);
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  set_isOn(!isOn_);
}

}  // namespace tl
