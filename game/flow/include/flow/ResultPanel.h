#pragma once
#include "platform/core/MonoBehaviour.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace tl {

// The panel after a won run: its button goes on to the next stage, once.
class ResultPanel : public MonoBehaviour {
 public:
  Ref<Button> button_next;

  void Start() override;
  void Show();

 private:
  bool isActive = true;
};

}  // namespace tl
