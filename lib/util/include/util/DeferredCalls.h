#pragma once
// Work scheduled over time on a component: callbacks after frames, fixed steps or seconds,
// interpolations from 0 to 1 over a duration, and timers. Each Call… starts a task on `owner`
// and returns its handle; the task ends with its owner (destroyed or deactivated) or through
// SafeStopTask, and then calls nothing more.
#include <functional>

#include "platform/core/MonoBehaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/Task.h"
#include "util/ActionExtensions.h"

namespace tl {

class DeferredCalls {
 public:
  using Action = std::function<void()>;
  using FloatAction = std::function<void(float)>;
  using IntAction = std::function<void(int)>;

  // act() in the next frame.
  static TaskHandle CallWaitForOneFrame(const Ref<MonoBehaviour>& owner, Action act);
  // act() `frameCount` frames later; at once when frameCount <= 0.
  static TaskHandle CallWaitForFrame(const Ref<MonoBehaviour>& owner, int frameCount, Action act);
  // act() right after the next fixed step.
  static TaskHandle CallWaitForOneFixedStep(const Ref<MonoBehaviour>& owner, Action act);
  // act() after `frameCount` fixed steps; at once when frameCount <= 0.
  static TaskHandle CallWaitForFixedStep(const Ref<MonoBehaviour>& owner, int frameCount,
                                         Action act);
  // act() in the first frame at which `seconds` of scaled time have passed.
  static TaskHandle CallWaitForSeconds(const Ref<MonoBehaviour>& owner, float seconds, Action act);
  // act(elapsed scaled seconds) every frame from 0, the last value at least `seconds`; then
  // callback().
  static TaskHandle CallWaitForSeconds(const Ref<MonoBehaviour>& owner, float seconds,
                                       FloatAction act, Action callback);
  // callback() once `seconds` of real time have passed.
  static TaskHandle CallWaitForRealTimeSeconds(const Ref<MonoBehaviour>& owner, float seconds,
                                               Action callback);
  // act(elapsed real seconds) every frame from 0, the last value exactly `seconds`; then
  // callback().
  static TaskHandle CallWaitForRealTimeSeconds(const Ref<MonoBehaviour>& owner, float seconds,
                                               FloatAction act, Action callback);

  // act(t) with t from 0 to exactly 1 over `duration`, then callback() in the same step.
  // Step time: scaled frame time.
  static TaskHandle CallLerp(const Ref<MonoBehaviour>& owner, float duration, FloatAction act,
                             Action callback = ActionExtensions::EmptyAction);
  // Step time: smoothed frame time.
  static TaskHandle CallLerpSmooth(const Ref<MonoBehaviour>& owner, float duration,
                                   FloatAction act, Action callback = ActionExtensions::EmptyAction);
  // Fixed steps; step time: the fixed step.
  static TaskHandle CallFixedLerp(const Ref<MonoBehaviour>& owner, float duration,
                                  FloatAction act, Action callback = ActionExtensions::EmptyAction);
  // Fixed steps; step time: the unscaled fixed step.
  static TaskHandle CallFixedLerpRealTime(const Ref<MonoBehaviour>& owner, float duration,
                                          FloatAction act,
                                          Action callback = ActionExtensions::EmptyAction);
  // Frames; parameter from the real clock.
  static TaskHandle CallLerpRealtime(const Ref<MonoBehaviour>& owner, float duration,
                                     FloatAction act,
                                     Action callback = ActionExtensions::EmptyAction);

  // action(2), action(3), … at each elapsed `interval` of scaled time (several in one frame
  // when several elapsed), callback() once `seconds` have passed. An interval <= 0 is treated
  // as one tick per frame, and so is one too small to be counted off the accumulated time.
  static TaskHandle CallTimer(const Ref<MonoBehaviour>& owner, float seconds, float interval,
                              IntAction action, Action callback = ActionExtensions::EmptyAction);
  // As above with `firstTime` seconds of head start toward the first tick.
  static TaskHandle CallTimer(const Ref<MonoBehaviour>& owner, float seconds, float firstTime,
                              float interval, IntAction action,
                              Action callback = ActionExtensions::EmptyAction);
  // action(1) at once, then action(n + 1) whenever the count n of elapsed real intervals
  // changes (at most once per frame), callback() once `seconds` have passed. An interval <= 0
  // is treated as one tick per frame.
  static TaskHandle CallTimerRealtime(const Ref<MonoBehaviour>& owner, float seconds,
                                      float interval, IntAction action, Action callback);

  // Stops the task when the handle is not empty.
  static void SafeStopTask(const Ref<MonoBehaviour>& owner, const TaskHandle& handle);

  // Task bodies of the lerps, not started, for an owner of the caller's choice.
  static Task DoCallLerp(float duration, FloatAction act,
                         Action callback = ActionExtensions::EmptyAction);
  static Task DoCallLerpSmooth(float duration, FloatAction act,
                               Action callback = ActionExtensions::EmptyAction);
  static Task DoCallFixedLerp(float duration, FloatAction act,
                              Action callback = ActionExtensions::EmptyAction);
  static Task DoCallFixedLerpRealTime(float duration, FloatAction act,
                                      Action callback = ActionExtensions::EmptyAction);
  static Task DoCallLerpRealtime(float duration, FloatAction act,
                                 Action callback = ActionExtensions::EmptyAction);
};

}  // namespace tl
