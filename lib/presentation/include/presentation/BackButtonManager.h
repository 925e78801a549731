#pragma once
// Routes the back key (Escape): every screen or dialog that opens pushes what "back" should do;
// the back key takes the newest entry off and runs it with true, and with nothing pushed runs
// the general fallback. Code can pop an entry itself (run with false) or drop entries without
// running them. An error raised by a back action is caught and dropped: the entry stays removed.
#include <functional>
#include <vector>

#include "util/ActionExtensions.h"
#include "util/SceneSingleton.h"

namespace tl {

class BackButtonManager : public SceneSingleton<BackButtonManager> {
 public:
  using BackAction = std::function<void(bool)>;  // true: the back key, false: code asked
  using Action = std::function<void()>;

  std::vector<BackAction> backActionStack;  // newest last
  bool isEnable = true;
  Action genericBackAction = ActionExtensions::EmptyAction;

  void Update() override;

  void SetEnable() { isEnable = true; }
  void SetDisable() { isEnable = false; }
  void SetGenericAction(Action action) { genericBackAction = std::move(action); }
  void SetAction(Action action);
  void SetAction(BackAction action);
  void PopAction();
  void DestroyOneAction();
  void DestroyAllAction() { backActionStack.clear(); }
  std::size_t depth() const { return backActionStack.size(); }

 private:
  void RunNewest(bool byBackKey);
};

}  // namespace tl
