/*
 * Checks the device clock against network time and gives the verdict to the queued callers. Awake
 * and a resume start a round, which repeats the request until a time arrives or the attempts run
 * out; OnSucceeded or OnFailed then sets state and result before Answer runs the callbacks.
 * Callers queue while state is Requesting; otherwise they get the stored result at once.
 */
#include "timecheck/TimeValidator.h"

#include <cmath>

#include "platform/net/NetClock.h"
#include "platform/net/NetReachability.h"
#include "timecheck/NtpRequest.h"
#include "util/DeferredCalls.h"

namespace tl {

// Returns null once a result exists, as the callback has already run and nothing is left to
// remove.
std::shared_ptr<TimeValidateTask> TimeValidator::TimeValidation(Callback callback) {
  if (state != TimeValidateState::Requesting) {
    if (callback) callback(result);
    return nullptr;
  }
  const std::uint64_t id = nextCallbackId++;
  callbackList.emplace_back(id, std::move(callback));
  Ref<TimeValidator> self(this);
  // The entry is found by id, since positions shift as others are erased; once Answer has taken
  // the list, no id matches and removal does nothing.
  return std::make_shared<TimeValidateTask>([self, id] {
    if (!self) return;
    auto& list = self->callbackList;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->first == id) {
        list.erase(it);
        break;
      }
    }
  });
}

void TimeValidator::Awake() {
  task = BeginTimeValidation();
}

void TimeValidator::OnApplicationPause(bool paused) {
  if (paused) {
    DeferredCalls::SafeStopTask(Ref<MonoBehaviour>(this), task);
    task = {};
    // Callers arriving from here on queue again instead of getting the old result.
    state = TimeValidateState::Requesting;
  } else {
    task = BeginTimeValidation();
  }
}

TaskHandle TimeValidator::BeginTimeValidation() {
  if (!NetReachability::Current().IsReachable()) {
    // Waiting callers stay queued until a validation can run.
    state = TimeValidateState::Failed;
    result = TimeValidationResult::OffLine;
    return {};
  }
  return StartCoroutine(ValidationTask());
}

Task TimeValidator::ValidationTask() {
  int attemptsLeft = kAttempts;
  int timeout = kFirstTimeoutMs;
  // Shared with the success callback, which may outlive this task (see OnApplicationPause).
  auto timedOut = std::make_shared<bool>(true);
  while (*timedOut) {
    if (attemptsLeft <= 0) {
      OnFailed();
      co_return;
    }
    NtpRequest request;
    Ref<TimeValidator> self(this);
    const TaskHandle watcher = request.GetNetworkTime(
        *this,
        [self, timedOut](DateTime networkTime) {
          *timedOut = false;
          if (self) self->OnSucceeded(networkTime);
        },
        [] {}, timeout);
    if (watcher.IsRunning()) co_await WaitWhile([watcher] { return watcher.IsRunning(); });
    --attemptsLeft;
    // Each further attempt waits kTimeoutGrowth times longer; after a success the loop condition
    // ends the task instead.
    timeout *= kTimeoutGrowth;
  }
}

void TimeValidator::OnSucceeded(DateTime networkTime) {
  const DateTime device = NetClock::Current().UtcNow();
  // The division turns milliseconds into minutes: 90000 apart is 1.5, outside a boundary of 1 but
  // inside 2. The sign is dropped, so a fast and a slow clock are judged alike.
  const double minutes = std::abs(static_cast<double>((device - networkTime).count())) / 60000.0;
  if (minutes <= static_cast<double>(boundaryMinutes)) {
    state = TimeValidateState::Succeeded;
    result = TimeValidationResult::Success;
  } else {
    state = TimeValidateState::Failed;
    result = networkTime < device ? TimeValidationResult::HardwareTimeShiftLater
                                  : TimeValidationResult::HardwareTimeShiftFaster;
  }
  Answer();
}

void TimeValidator::OnFailed() {
  state = TimeValidateState::Failed;
  result = TimeValidationResult::TimeOut;
  Answer();
}

void TimeValidator::Answer() {
  // Taken out first: a callback may queue a new caller (after a return to Requesting) or
  // remove one, and neither may disturb this round.
  auto waiting = std::move(callbackList);
  callbackList.clear();
  for (auto& [id, callback] : waiting) {
    if (callback) callback(result);
  }
}

}  // namespace tl
