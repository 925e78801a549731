#pragma once
// A push button: onClick runs when the pointer is released over the button that took the press.
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

namespace tl {

class Button : public Selectable, public IPointerClickHandler {
 public:
  using ButtonClickedEvent = UIEvent<>;
  ButtonClickedEvent onClick;

  // Invokes onClick when the button is live and interactable.
  void Press();
  void OnPointerClick(PointerEventData& eventData) override;
};

}  // namespace tl
