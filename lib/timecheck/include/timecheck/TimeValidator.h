#pragma once
// Tells whether the device clock can be trusted: on creation, and each time the app returns
// from the background, it fetches UTC time from the network and compares it with the device's
// UTC clock. Callers ask for the outcome with a callback: queued while a validation runs,
// answered at once otherwise.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Task.h"
#include "platform/net/DateTime.h"
#include "timecheck/TimeValidateState.h"
#include "timecheck/TimeValidateTask.h"
#include "timecheck/TimeValidationResult.h"
#include "util/SceneSingleton.h"

namespace tl {

class TimeValidator : public SceneSingleton<TimeValidator> {
 public:
  using Callback = std::function<void(TimeValidationResult)>;

  static constexpr int kAttempts = 3;
  static constexpr int kFirstTimeoutMs = 3000;
  static constexpr int kTimeoutGrowth = 5;

  // Largest accepted difference between the clocks, in minutes.
  float boundaryMinutes = 5.0f;

  // With the outcome known: calls `callback` at once and returns null. Otherwise queues it and
  // returns a task whose Remove takes it out of the queue again.
  std::shared_ptr<TimeValidateTask> TimeValidation(Callback callback);

  TimeValidateState State() const { return state; }
  TimeValidationResult Result() const { return result; }
  std::size_t WaitingCount() const { return callbackList.size(); }

  void Awake() override;
  void OnApplicationPause(bool paused) override;

 private:
  TaskHandle BeginTimeValidation();
  Task ValidationTask();
  void OnSucceeded(DateTime networkTime);
  void OnFailed();
  void Answer();

  TimeValidateState state = TimeValidateState::Requesting;
  // Waiting callers in arrival order, each under the id its TimeValidateTask removes.
  std::vector<std::pair<std::uint64_t, Callback>> callbackList;
  TimeValidationResult result = TimeValidationResult::Success;
  TaskHandle task;
  std::uint64_t nextCallbackId = 1;
};

}  // namespace tl
