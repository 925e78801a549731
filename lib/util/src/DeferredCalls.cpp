/*
 * Runs callbacks later, or repeatedly over a span of time, as coroutines started on an owner
 * component. The public calls move their callbacks into a task built by one of the local
 * coroutines and hand it to the owner's StartCoroutine, returning the handle that SafeStopTask
 * accepts. The coroutines differ in their clock: counted frames or fixed steps, summed delta
 * times, or the difference from a real-time start stamp. Progress callbacks run before the
 * completion callback, which comes last and once.
 */
#include "util/DeferredCalls.h"

#include <climits>
#include <cmath>

#include "platform/core/Time.h"

namespace tl {
namespace {

// Callbacks are taken by value here and in the coroutines below, so the coroutine frame owns them
// across suspensions; a reference could dangle once the starting call has returned. A frameCount
// of 0 or less skips the loop and runs act without waiting.
Task CountedFrames(int frameCount, DeferredCalls::Action act) {
  int i = 0;
  while (i < frameCount) {
    co_await WaitForNextFrame();
    ++i;
  }
  act();
}

// Counts physics steps instead of rendered frames, so several can pass within one frame, or none.
Task CountedFixedSteps(int frameCount, DeferredCalls::Action act) {
  int i = 0;
  while (i < frameCount) {
    co_await WaitForFixedUpdate();
    ++i;
  }
  act();
}

Task AfterSeconds(float seconds, DeferredCalls::Action act) {
  co_await WaitForSeconds(seconds);
  act();
}

// Reports elapsed scaled time, not a fraction. The last value is not cut to seconds: with seconds
// 1 and frames of 0.4, act receives 0, 0.4, 0.8 and 1.2, then callback runs.
Task SecondsProgress(float seconds, DeferredCalls::FloatAction act, DeferredCalls::Action callback) {
  float t = 0.0f;
  act(t);
  // Waiting before the first addition keeps the starting frame's delta out of the sum.
  co_await WaitForNextFrame();
  for (;;) {
    t += Time::deltaTime();
    act(t);
    if (!(t < seconds)) break;
    co_await WaitForNextFrame();
  }
  callback();
}

// Measures from a start stamp rather than summing deltas, so the time scale has no effect. Unlike
// SecondsProgress, the final report is exactly seconds, even when the last frame overshoots.
Task RealtimeProgress(float seconds, DeferredCalls::FloatAction act, DeferredCalls::Action callback) {
  const float startupTime = Time::realtimeSinceStartup();
  act(0.0f);
  co_await WaitForNextFrame();
  for (;;) {
    float e = Time::realtimeSinceStartup() - startupTime;
    if (seconds <= e) {
      act(seconds);
      break;
    }
    act(e);
    co_await WaitForNextFrame();
  }
  callback();
}

enum class LerpClock { Frame, Smooth, Fixed, FixedUnscaled };

// t rises by step ÷ duration per step; a duration of 0 or less ends on the first later step
// (also when the step time is 0, where the division would give no number).
Task StepLerp(LerpClock clock, float duration, DeferredCalls::FloatAction act,
              DeferredCalls::Action callback) {
  // The clock decides both where the loop waits and which step time it reads; the two must match,
  // or t would advance at the wrong rate.
  const bool fixed = clock == LerpClock::Fixed || clock == LerpClock::FixedUnscaled;
  float t = 0.0f;
  act(t);
  for (;;) {
    if (fixed)
      co_await WaitForFixedUpdate();
    else
      co_await WaitForNextFrame();
    float step = 0.0f;
    switch (clock) {
      case LerpClock::Frame: step = Time::deltaTime(); break;
      case LerpClock::Smooth: step = Time::smoothDeltaTime(); break;
      case LerpClock::Fixed: step = Time::fixedDeltaTime(); break;
      case LerpClock::FixedUnscaled: step = Time::fixedUnscaledDeltaTime(); break;
    }
    if (duration > 0.0f)
      t += step / duration;
    else
      t = 1.0f;
    // The end is reported as exactly 1, in place of the overshoot. With duration 0.5 and steps of
    // 0.2, act receives 0, 0.4, 0.8 and 1.
    if (t >= 1.0f) {
      act(1.0f);
      break;
    }
    act(t);
  }
  callback();
}

Task RealtimeLerp(float duration, DeferredCalls::FloatAction act, DeferredCalls::Action callback) {
  const float startupTime = Time::realtimeSinceStartup();
  act(0.0f);
  co_await WaitForNextFrame();
  for (;;) {
    float e = Time::realtimeSinceStartup() - startupTime;
    // Tested before the division below, so a duration of 0 or less finishes here and never becomes
    // a divisor.
    if (duration <= e) {
      act(1.0f);
      break;
    }
    act(e / duration);
    co_await WaitForNextFrame();
  }
  callback();
}

// Ticks on scaled time, with firstTime as a head start on the first interval. The counter is
// raised before each call, so the first tick passes 2. With interval 1, firstTime 0.5 and a frame
// of 0.6, timer reaches 1.1, one tick fires and about 0.1 carries over.
Task ScaledTimer(float seconds, float firstTime, float interval, DeferredCalls::IntAction action,
                 DeferredCalls::Action callback) {
  float t = 0.0f;
  float timer = firstTime;
  int counter = 1;
  co_await WaitForNextFrame();
  for (;;) {
    float dt = Time::deltaTime();
    t += dt;
    timer += dt;
    if (interval > 0.0f) {
      // A long frame can cover several intervals; each gets its own call, with consecutive
      // numbers.
      while (timer >= interval) {
        // An interval too small for the accumulated time (or an endless head start) cannot be
        // counted off: one tick, and the rest of the time is dropped.
        const float next = timer - interval;
        timer = next < timer ? next : 0.0f;
        ++counter;
        action(counter);
      }
    } else {
      ++counter;  // no usable interval: one tick per step
      action(counter);
    }
    // Checked after the ticks, so those due in the final frame are delivered before callback.
    if (!(t < seconds)) break;
    co_await WaitForNextFrame();
  }
  callback();
}

// Derives the tick number from total elapsed real time, so no rounding error builds up. It makes
// at most one call per frame: with interval 0.5, a jump from 0 to 1.6 seconds gives n = 3 and a
// single action(4), skipping 2 and 3.
Task RealtimeTimer(float seconds, float interval, DeferredCalls::IntAction action,
                   DeferredCalls::Action callback) {
  const float startupTime = Time::realtimeSinceStartup();
  int counter = 0;
  action(1);
  co_await WaitForNextFrame();
  for (;;) {
    float e = Time::realtimeSinceStartup() - startupTime;
    int n;
    if (interval > 0.0f) {
      double q = std::trunc(static_cast<double>(e) / static_cast<double>(interval));
      // The cap keeps the cast within int range and leaves room for the n + 1 passed to action.
      n = q >= static_cast<double>(INT_MAX - 1) ? INT_MAX - 1 : static_cast<int>(q);
    } else {
      n = counter + 1;  // no usable interval: one tick per step
    }
    // Frames that fall inside the same interval make no call.
    if (n != counter) {
      counter = n;
      action(n + 1);
    }
    if (!(e < seconds)) break;
    co_await WaitForNextFrame();
  }
  callback();
}

}  // namespace

TaskHandle DeferredCalls::CallWaitForOneFrame(const Ref<MonoBehaviour>& owner, Action act) {
  return CallWaitForFrame(owner, 1, std::move(act));
}

// The owner is dereferenced here, as in the other starting calls, so it must refer to a live
// component.
TaskHandle DeferredCalls::CallWaitForFrame(const Ref<MonoBehaviour>& owner, int frameCount, Action act) {
  return owner->StartCoroutine(CountedFrames(frameCount, std::move(act)));
}

TaskHandle DeferredCalls::CallWaitForOneFixedStep(const Ref<MonoBehaviour>& owner, Action act) {
  return CallWaitForFixedStep(owner, 1, std::move(act));
}

TaskHandle DeferredCalls::CallWaitForFixedStep(const Ref<MonoBehaviour>& owner, int frameCount,
                                               Action act) {
  return owner->StartCoroutine(CountedFixedSteps(frameCount, std::move(act)));
}

TaskHandle DeferredCalls::CallWaitForSeconds(const Ref<MonoBehaviour>& owner, float seconds, Action act) {
  return owner->StartCoroutine(AfterSeconds(seconds, std::move(act)));
}

// This overload reports progress each frame through act, whereas the one above only waits once.
TaskHandle DeferredCalls::CallWaitForSeconds(const Ref<MonoBehaviour>& owner, float seconds,
                                             FloatAction act, Action callback) {
  return owner->StartCoroutine(SecondsProgress(seconds, std::move(act), std::move(callback)));
}

TaskHandle DeferredCalls::CallWaitForRealTimeSeconds(const Ref<MonoBehaviour>& owner, float seconds,
                                                     Action callback) {
  // Shares the progress version by passing a float action that does nothing.
  return CallWaitForRealTimeSeconds(owner, seconds, ActionExtensions::EmptyActionFloat,
                                    std::move(callback));
}

TaskHandle DeferredCalls::CallWaitForRealTimeSeconds(const Ref<MonoBehaviour>& owner, float seconds,
                                                     FloatAction act, Action callback) {
  return owner->StartCoroutine(RealtimeProgress(seconds, std::move(act), std::move(callback)));
}

TaskHandle DeferredCalls::CallLerp(const Ref<MonoBehaviour>& owner, float duration, FloatAction act,
                                   Action callback) {
  return owner->StartCoroutine(DoCallLerp(duration, std::move(act), std::move(callback)));
}

TaskHandle DeferredCalls::CallLerpSmooth(const Ref<MonoBehaviour>& owner, float duration,
                                         FloatAction act, Action callback) {
  return owner->StartCoroutine(DoCallLerpSmooth(duration, std::move(act), std::move(callback)));
}

TaskHandle DeferredCalls::CallFixedLerp(const Ref<MonoBehaviour>& owner, float duration,
                                        FloatAction act, Action callback) {
  return owner->StartCoroutine(DoCallFixedLerp(duration, std::move(act), std::move(callback)));
}

TaskHandle DeferredCalls::CallFixedLerpRealTime(const Ref<MonoBehaviour>& owner, float duration,
                                                FloatAction act, Action callback) {
  return owner->StartCoroutine(DoCallFixedLerpRealTime(duration, std::move(act), std::move(callback)));
}

TaskHandle DeferredCalls::CallLerpRealtime(const Ref<MonoBehaviour>& owner, float duration,
                                           FloatAction act, Action callback) {
  return owner->StartCoroutine(DoCallLerpRealtime(duration, std::move(act), std::move(callback)));
}

TaskHandle DeferredCalls::CallTimer(const Ref<MonoBehaviour>& owner, float seconds, float interval,
                                    IntAction action, Action callback) {
  // No head start: the first tick comes after one full interval.
  return CallTimer(owner, seconds, 0.0f, interval, std::move(action), std::move(callback));
}

TaskHandle DeferredCalls::CallTimer(const Ref<MonoBehaviour>& owner, float seconds, float firstTime,
                                    float interval, IntAction action, Action callback) {
  return owner->StartCoroutine(
      ScaledTimer(seconds, firstTime, interval, std::move(action), std::move(callback)));
}

TaskHandle DeferredCalls::CallTimerRealtime(const Ref<MonoBehaviour>& owner, float seconds,
                                            float interval, IntAction action, Action callback) {
  return owner->StartCoroutine(RealtimeTimer(seconds, interval, std::move(action), std::move(callback)));
}

// Does nothing for an empty handle or when the owner reference yields no object, so it can be
// called during teardown without checking either first.
void DeferredCalls::SafeStopTask(const Ref<MonoBehaviour>& owner, const TaskHandle& handle) {
  if (!handle) return;
  if (MonoBehaviour* o = owner.Get()) o->StopCoroutine(handle);
}

// The DoCall functions build the task without starting it on an owner, which leaves that step to
// the caller; CallLerp passes the result to StartCoroutine.
Task DeferredCalls::DoCallLerp(float duration, FloatAction act, Action callback) {
  return StepLerp(LerpClock::Frame, duration, std::move(act), std::move(callback));
}

Task DeferredCalls::DoCallLerpSmooth(float duration, FloatAction act, Action callback) {
  return StepLerp(LerpClock::Smooth, duration, std::move(act), std::move(callback));
}

Task DeferredCalls::DoCallFixedLerp(float duration, FloatAction act, Action callback) {
  return StepLerp(LerpClock::Fixed, duration, std::move(act), std::move(callback));
}

Task DeferredCalls::DoCallFixedLerpRealTime(float duration, FloatAction act, Action callback) {
  return StepLerp(LerpClock::FixedUnscaled, duration, std::move(act), std::move(callback));
}

// Uses RealtimeLerp rather than StepLerp because its progress comes from a start stamp, not from
// per-step times.
Task DeferredCalls::DoCallLerpRealtime(float duration, FloatAction act, Action callback) {
  return RealtimeLerp(duration, std::move(act), std::move(callback));
}

}  // namespace tl
