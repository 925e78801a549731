#pragma once
// A caller's place in the queue of a running time validation.
#include <functional>
#include <memory>

namespace tl {

class TimeValidateTask {
 public:
  explicit TimeValidateTask(std::function<void()> removeAction)
      : removeAction(std::move(removeAction)) {}

  // Takes the caller out of the queue; later calls do nothing.
  void Remove();

  std::function<void()> removeAction;
};

class TimeValidateTaskExtensions {
 public:
  // Removes `task` when there is one; a missing task is ignored.
  static void StopTask(const std::shared_ptr<TimeValidateTask>& task);
};

}  // namespace tl
