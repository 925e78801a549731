#pragma once
// A push button: onClick runs when the pointer is released over the button that took the press.
#include "platform/ui/Selectable.h"
#include "platform/ui/PersistentCall.h"

namespace tl {

class Button : public Selectable, public IPointerClickHandler {
 public:
  // Code listeners, then the calls wired in the scene data.
  using ButtonClickedEvent = PersistentEvent<>;
  ButtonClickedEvent onClick;

  // Invokes onClick when the button is live and interactable.
  void Press();
  void OnPointerClick(PointerEventData& eventData) override;
};

}  // namespace tl
