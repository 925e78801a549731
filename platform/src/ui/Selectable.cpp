/*
 * Turns pointer events into a selection state and tints a target graphic with that state's colour.
 * The events and Update all lead to UpdateState, which works out the state and starts a fade only
 * if it differs from the one applied last. The call in Update catches changes that come without an
 * event, such as IsInteractable turning false.
 */
#include "platform/ui/Selectable.h"

#include "platform/ui/Graphic.h"

namespace tl {

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
  // Forgets the applied state, so the colour is set again even if the state is the same as before.
  appliedValid_ = false;
  UpdateState(true);
}

void Selectable::OnDisable() {
  // Without this reset, enabling the element again could show it as pressed or highlighted from
  // old events.
  pointerInside_ = false;
  pointerDown_ = false;
  appliedValid_ = false;
  if (transition == Transition::ColorTint && targetGraphic)
    targetGraphic->CrossFadeColor(Color::white(), 0.0f, true, true);
}

void Selectable::Update() {
  UpdateState(false);
}

Selectable::SelectionState Selectable::currentSelectionState() const {
  // The order matters: a disabled element ignores the pointer, and pressed wins over highlighted.
  // A press that is dragged off the element shows as Normal and becomes Pressed again when the
  // pointer returns.
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::UpdateState(bool instant) {
  SelectionState state = currentSelectionState();
  if (appliedValid_ && state == applied_) return;
  applied_ = state;
  appliedValid_ = true;
  if (transition != Transition::ColorTint || !targetGraphic) return;
  Color c = colors.normalColor;
  switch (state) {
    case SelectionState::Normal:
      c = colors.normalColor;
      break;
    case SelectionState::Highlighted:
      c = colors.highlightedColor;
      break;
    case SelectionState::Pressed:
      c = colors.pressedColor;
      break;
    case SelectionState::Selected:
      c = colors.selectedColor;
      break;
    case SelectionState::Disabled:
      c = colors.disabledColor;
      break;
  }
  // Fades on unscaled time, so the feedback also works while the time scale is 0, and includes
  // alpha.
  targetGraphic->CrossFadeColor(c * colors.colorMultiplier, instant ? 0.0f : colors.fadeDuration,
                                true, true);
}

void Selectable::OnPointerDown(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  pointerDown_ = true;
  UpdateState(false);
}

void Selectable::OnPointerUp(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  pointerDown_ = false;
  UpdateState(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  UpdateState(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  UpdateState(false);
}

}  // namespace tl
