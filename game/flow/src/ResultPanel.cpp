/*
 * Lets the first press of the button go to the next stage and ignores later ones until Start runs
 * again.
 */
#include "flow/ResultPanel.h"

#include "flow/StageManager.h"

namespace tl {

void ResultPanel::Start() {
  isActive = true;
  if (!button_next) return;
  button_next->onClick.Subscribe(Ref<Object>(gameObject()), [this] {
    if (!isActive) return;
    isActive = false;
    StageManager::Instance()->GoToNextStage();
  });
}

void ResultPanel::Show() { gameObject()->SetActive(true); }

}  // namespace tl
