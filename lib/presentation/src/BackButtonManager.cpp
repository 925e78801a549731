/*
 * Sends the back key to the newest stacked action, or to genericBackAction when the stack is
 * empty. Each stacked action is used once, and its argument tells whether the key or PopAction ran
 * it.
 */
#include "presentation/BackButtonManager.h"

#include <exception>

#include "platform/input/Input.h"

namespace tl {

void BackButtonManager::Update() {
  if (!isEnable || !Input::GetKeyDown(Input::backKey)) return;
  if (backActionStack.empty()) {
    // Called through a copy, so the action may replace genericBackAction while it runs.
    auto fallback = genericBackAction;
    fallback();
    return;
  }
  RunNewest(true);
}

void BackButtonManager::SetAction(Action action) {
  backActionStack.push_back([action = std::move(action)](bool) { action(); });
}

void BackButtonManager::SetAction(BackAction action) { backActionStack.push_back(std::move(action)); }

void BackButtonManager::PopAction() { RunNewest(false); }

void BackButtonManager::DestroyOneAction() {
  if (!backActionStack.empty()) backActionStack.pop_back();
}

void BackButtonManager::RunNewest(bool byBackKey) {
  if (backActionStack.empty()) return;
  // Taken off the stack before it runs, so the action can push or pop others itself.
  BackAction action = std::move(backActionStack.back());
  backActionStack.pop_back();
  try {
    action(byBackKey);
  } catch (...) {
    // Dropped on purpose: a failing back action must not keep the key from working.
  }
}

}  // namespace tl
