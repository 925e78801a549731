/*
 * Turns a UI control into a screen point and injects a pointer press there, rather than calling
 * the control's handler. Reachability hit-tests that same point. ClickButton checks nothing of the
 * kind, so callers ask IsClickable first.
 */
#include "platform/ui/UITestInput.h"

#include <stdexcept>

#include "platform/input/EventSystem.h"
#include "platform/input/InputInjector.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UI.h"

namespace tl {

Vector2 UITestInput::ScreenPoint(const Ref<Selectable>& control) {
  if (!control) throw std::invalid_argument("UITestInput: the control is null or destroyed");
  Ref<RectTransform> rt = control->GetComponent<RectTransform>();
  if (!rt) throw std::invalid_argument("UITestInput: " + control->name() + " has no RectTransform");
  UI::UpdateLayout();
  return rt->screenRect().center();
}

bool UITestInput::IsClickable(const Ref<Selectable>& control) {
  return control && control->IsInteractable() && IsReachable(control);
}

bool UITestInput::IsReachable(const Ref<Selectable>& control) {
  if (!control || !control->isActiveAndEnabled()) return false;
  // ScreenPoint throws for an enabled control without a RectTransform, so that case does not
  // return false.
  Ref<Graphic> top = UI::HitTest(ScreenPoint(control));
  if (!top) return false;
  // The click goes to the nearest object at or above the graphic with a click handler.
  for (const Transform* t = top->gameObjectPtr()->transformPtr(); t; t = t->parentPtr()) {
    for (const Ref<Component>& c : t->gameObjectPtr()->GetComponents<Component>()) {
      if (dynamic_cast<IPointerClickHandler*>(c.Get()) != nullptr) {
        // The first handler met decides, even when it belongs to another object.
        return t->gameObjectPtr() == control->gameObjectPtr();
      }
    }
  }
  return false;
}

Vector2 UITestInput::ClickButton(const Ref<Button>& button) {
  Vector2 p = ScreenPoint(button);
  Click(p);
  return p;
}

void UITestInput::Click(Vector2 p) {
  InputInjector::SetPointer(p, true);
  // The pointer is still down on return; the caller must step the engine to finish the click.
  InputInjector::SetPointerLater(p, false, 1);
}

}  // namespace tl
