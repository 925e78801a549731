/*
 * Cancels a pending time-validation caller through the action stored in its task, and turns
 * validation results into text.
 */
#include "timecheck/TimeValidateTask.h"

#include <utility>

#include "timecheck/TimeValidationResult.h"

namespace tl {

void TimeValidateTask::Remove() {
  // The stored action is swapped for a no-op before it runs, so a second Remove, even one made
  // from inside the action, does nothing.
  auto action = std::exchange(removeAction, [] {});
  if (action) action();
}

void TimeValidateTaskExtensions::StopTask(const std::shared_ptr<TimeValidateTask>& task) {
  if (task) task->Remove();
}

const char* ToString(TimeValidationResult result) {
  switch (result) {
    case TimeValidationResult::Success:
      return "Success";
    case TimeValidationResult::OffLine:
      return "OffLine";
    case TimeValidationResult::TimeOut:
      return "TimeOut";
    case TimeValidationResult::HardwareTimeShiftFaster:
      return "HardwareTimeShiftFaster";
    case TimeValidationResult::HardwareTimeShiftLater:
      return "HardwareTimeShiftLater";
  }
  return "Unknown";
}

}  // namespace tl
