#pragma once
// An on/off control: a click flips it; `graphic` (the check mark) is shown while it is on.
#include "platform/ui/Selectable.h"
#include "platform/ui/PersistentCall.h"

namespace tl {

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  // Code listeners, then the calls wired in the scene data (the new value as argument).
  using ToggleEvent = PersistentEvent<bool>;
  ToggleEvent onValueChanged;
  Ref<Graphic> graphic;

  void Start() override;

  bool isOn() const { return isOn_; }
  // Notifies onValueChanged when the value changes.
  void set_isOn(bool value);
  void SetIsOnWithoutNotify(bool value);

  void OnPointerClick(PointerEventData& eventData) override;

 private:
  void Set(bool value, bool notify);
  bool isOn_ = true;
};

}  // namespace tl
