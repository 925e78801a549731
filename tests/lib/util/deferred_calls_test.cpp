// Deferred and interpolated calls on the headless engine, plus the shared callbacks and curves.
#include <cfloat>
#include <cmath>
#include <vector>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Time.h"
#include "util/ActionExtensions.h"
#include "util/AnimationCurveExtensions.h"
#include "util/DeferredCalls.h"

namespace tl::test {
namespace {

// An empty component whose only role is to own the running calls. It adds no behaviour of its own
// that could disturb the recorded frames.
struct Owner : MonoBehaviour {};

class DeferredCallsTest : public EngineFixture {
 protected:
  // Each test gets a new owner after the base set-up has run. The tests count frames from 0, so a
  // call made before the first step is recorded with frame 0.
  void SetUp() override {
    EngineFixture::SetUp();
    owner = GameObject::Create("owner")->AddComponent<Owner>();
  }
  // Frame (Time::frameCount) at which each call happened.
  std::vector<int> frames;
  // Record fills this together with frames, so values[i] was passed in frame frames[i], as long as
  // the test does not also push frames through Mark.
  std::vector<float> values;
  int callbacks = 0;
  // Starts at -1 because no frame has that number. A callback that never ran therefore cannot be
  // mistaken for one that ran in frame 0.
  int callbackFrame = -1;
  Ref<Owner> owner;

  // The lambda keeps the fixture pointer rather than a copy of the vector, so a call that fires
  // many frames later still writes where the test reads. It must not outlive the fixture.
  DeferredCalls::Action Mark() {
    return [this] { frames.push_back(Time::frameCount()); };
  }
  DeferredCalls::FloatAction Record() {
    return [this](float v) {
      values.push_back(v);
      frames.push_back(Time::frameCount());
    };
  }
  DeferredCalls::Action Done() {
    return [this] {
      ++callbacks;
      callbackFrame = Time::frameCount();
    };
  }
};

// A wait of zero or fewer frames runs its action before the call returns. A longer one fires once
// the given number of frames or fixed steps has passed, counted from the frame in which it was
// started.
TEST_F(DeferredCallsTest, CountedFrameAndFixedStepWaits) {
  DeferredCalls::CallWaitForFrame(owner, 0, Mark());
  EXPECT_EQ(frames, (std::vector<int>{0}));  // inside the call
  DeferredCalls::CallWaitForFrame(owner, -2, Mark());
  EXPECT_EQ(frames.size(), 2u);
  frames.clear();
  // Both waits start in frame 0. The expected {1, 3} is in the order of firing, so the one-frame
  // wait comes first although it was started second.
  DeferredCalls::CallWaitForFrame(owner, 3, Mark());
  DeferredCalls::CallWaitForOneFrame(owner, Mark());
  backend.StepFrames(5);
  EXPECT_EQ(frames, (std::vector<int>{1, 3}));

  frames.clear();
  backend.set_frameDelta(0.02);  // one fixed step per frame from here
  // The two waits below start in frame 5, so with one fixed step per frame the first fires in
  // frame 6 and the one of three steps in frame 8. The check inside the callback ties it to the
  // fixed step, not the ordinary update.
  DeferredCalls::CallWaitForOneFixedStep(owner, [this] {
    EXPECT_TRUE(Time::inFixedTimeStep());
    frames.push_back(Time::frameCount());
  });
  DeferredCalls::CallWaitForFixedStep(owner, 3, Mark());
  backend.StepFrames(4);
  EXPECT_EQ(frames, (std::vector<int>{6, 8}));
}

TEST_F(DeferredCallsTest, WaitForScaledSeconds) {
  DeferredCalls::CallWaitForSeconds(owner, 0.5f, Mark());
  // Steps ten frames beyond the due one, so a repeated call would show up as an extra entry.
  backend.StepFrames(40);
  EXPECT_EQ(frames, (std::vector<int>{30}));  // 30 frames of 1/60 s
}

TEST_F(DeferredCallsTest, LerpAtFiftyFramesPerSecond) {
  backend.set_frameDelta(0.02);
  DeferredCalls::CallLerp(owner, 1.0f, Record(), Done());
  // The value 0 is passed inside CallLerp itself, before any frame is stepped.
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0], 0.0f);
  backend.StepFrames(60);
  // The start value plus 1 / 0.02 = 50 steps makes 51 values. The range leaves one either way,
  // because adding up 0.02 in floating point may land just below or on 1.
  ASSERT_GE(values.size(), 50u);
  ASSERT_LE(values.size(), 52u);
  EXPECT_NEAR(values[1], 0.02f, 1e-6f);
  EXPECT_NEAR(values[2], 0.04f, 1e-6f);
  // Strict growth also rules out passing the final 1 twice.
  for (std::size_t i = 1; i < values.size(); ++i) EXPECT_GT(values[i], values[i - 1]);
  EXPECT_EQ(values.back(), 1.0f);
  for (float v : values) EXPECT_LE(v, 1.0f);
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(callbackFrame, frames.back());  // same step as act(1)
}

// Runs the five lerps, which share one signature, through a table of function pointers. Whatever
// clock they use, they must start with 0, end with exactly 1, never pass more than 1 and call back
// once.
TEST_F(DeferredCallsTest, EveryLerpKindEndsWithExactlyOneThenTheCallback) {
  struct Case {
    const char* name;
    TaskHandle (*start)(const Ref<MonoBehaviour>&, float, DeferredCalls::FloatAction,
                        DeferredCalls::Action);
  };
  const Case cases[] = {
      {"CallLerp", &DeferredCalls::CallLerp},
      {"CallLerpSmooth", &DeferredCalls::CallLerpSmooth},
      {"CallFixedLerp", &DeferredCalls::CallFixedLerp},
      {"CallFixedLerpRealTime", &DeferredCalls::CallFixedLerpRealTime},
      {"CallLerpRealtime", &DeferredCalls::CallLerpRealtime},
  };
  for (const Case& c : cases) {
    // A duration of 0 has no steps in between, so the only values are 0 and 1.
    for (float duration : {0.5f, 0.0f}) {
      // The recorders are shared by all rounds and have to be emptied before the next lerp starts,
      // since it passes its first value at once.
      values.clear();
      frames.clear();
      callbacks = 0;
      TaskHandle h = c.start(owner, duration, Record(), Done());
      // 45 frames of 1/60 s make 0.75 s, enough for the 0.5 s lerps. If a lerp were still running
      // after this, it would write into the next round's values, hence the check on the handle.
      backend.StepFrames(45);
      EXPECT_FALSE(h.IsRunning()) << c.name << " " << duration;
      ASSERT_GE(values.size(), 2u) << c.name;
      EXPECT_EQ(values.front(), 0.0f) << c.name;
      EXPECT_EQ(values.back(), 1.0f) << c.name;
      for (float v : values) EXPECT_LE(v, 1.0f) << c.name;
      EXPECT_EQ(callbacks, 1) << c.name;
      // Half a second is about 30 frames of 1/60 s or 25 fixed steps of 0.02 s, so a minimum of 20
      // suits both the per-frame and the fixed-step kinds.
      if (duration == 0.0f) EXPECT_EQ(values.size(), 2u) << c.name;
      else EXPECT_GE(values.size(), 20u) << c.name;
    }
  }
}

TEST_F(DeferredCallsTest, FixedLerpsStepOncePerFixedStepOnTheirOwnClock) {
  // Frames of 1/32 s real time at half speed: one fixed step of 1/64 s per frame, which lasts
  // 1/32 s of real time. Four frames: the scaled lerp has gone 4/64 s, the real-time one 4/32 s.
  Time::SetFixedDeltaTime(1.0f / 64.0f);
  // Powers of two are exact in binary, so no rounding can add or drop a fixed step and the counts
  // below can be compared exactly.
  backend.set_frameDelta(1.0 / 32.0);
  Time::SetTimeScale(0.5f);
  std::vector<float> scaled, real;
  DeferredCalls::CallFixedLerp(owner, 0.5f, [&](float v) { scaled.push_back(v); }, Done());
  DeferredCalls::CallFixedLerpRealTime(owner, 0.5f, [&](float v) { real.push_back(v); }, Done());
  backend.StepFrames(4);
  // Five values are the 0 passed at the start and one for each of the four fixed steps.
  ASSERT_EQ(scaled.size(), 5u);
  ASSERT_EQ(real.size(), 5u);
  // The scaled lerp has gone 4/64 s of its 0.5 s, which is 0.125. The real-time one has gone 4/32
  // s, which is 0.25.
  EXPECT_FLOAT_EQ(scaled.back(), 0.125f);
  EXPECT_FLOAT_EQ(real.back(), 0.25f);

  // At full speed with frames of two fixed steps, the fixed lerp moves twice per frame.
  Time::SetTimeScale(1.0f);
  // The two earlier lerps have not finished and keep filling their own vectors, so this one needs
  // a separate vector. Eight steps of 1/64 s are 0.125 s, or 0.25 of the duration, and with the
  // start value they give nine entries.
  std::vector<float> full;
  DeferredCalls::CallFixedLerp(owner, 0.5f, [&](float v) { full.push_back(v); }, Done());
  backend.StepFrames(4);
  ASSERT_EQ(full.size(), 9u);
  EXPECT_FLOAT_EQ(full.back(), 0.25f);
}

TEST_F(DeferredCallsTest, SmoothLerpStepsByTheSmoothedFrameTime) {
  std::vector<float> smooth, plain, smoothDelta, delta;
  // Ten seconds is far longer than the stretch stepped here (10/60 s + 5/10 s, about 0.67 s), so
  // no step is cut short by the end value. Value and frame time are stored in the same call and so
  // share an index.
  DeferredCalls::CallLerpSmooth(owner, 10.0f, [&](float v) {
    smooth.push_back(v);
    smoothDelta.push_back(Time::smoothDeltaTime());
  }, Done());
  DeferredCalls::CallLerp(owner, 10.0f, [&](float v) {
    plain.push_back(v);
    delta.push_back(Time::deltaTime());
  }, Done());
  backend.StepFrames(10);
  backend.set_frameDelta(1.0 / 10.0);  // a slow stretch: the smoothed time lags behind
  backend.StepFrames(5);
  // One start value, ten short frames and five long ones.
  ASSERT_EQ(smooth.size(), 16u);
  bool differs = false;
  // Begins at 1 because the start value has no step before it. Each increase must be that frame's
  // time divided by the duration: smoothed time for one lerp, plain frame time for the other.
  for (std::size_t i = 1; i < smooth.size(); ++i) {
    EXPECT_NEAR(smooth[i] - smooth[i - 1], smoothDelta[i] / 10.0f, 1e-6f) << i;
    EXPECT_NEAR(plain[i] - plain[i - 1], delta[i] / 10.0f, 1e-6f) << i;
    differs = differs || std::fabs(smoothDelta[i] - delta[i]) > 1e-3f;
  }
  EXPECT_TRUE(differs);  // the two clocks did part, so the steps tell them apart
}

TEST_F(DeferredCallsTest, RealTimeWaitWithOnlyACallbackRunsItOnceAfterTheSeconds) {
  // With scaled time standing still, only a wait on real time can finish.
  Time::SetTimeScale(0.0f);
  TaskHandle h = DeferredCalls::CallWaitForRealTimeSeconds(owner, 0.5f, Mark());
  // 29/60 s is about 0.483 s, just short of the half second.
  backend.StepFrames(29);
  EXPECT_TRUE(frames.empty());
  backend.Step();  // 30/60 s
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], 30);
  backend.StepFrames(60);
  EXPECT_EQ(frames.size(), 1u);
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(DeferredCallsTest, TimeScaleZeroFreezesScaledLerpButNotRealTimeCalls) {
  Time::SetTimeScale(0.0f);
  std::vector<float> scaled;
  int scaledDone = 0, realLerpDone = 0;
  DeferredCalls::CallLerp(owner, 0.5f, [&](float v) { scaled.push_back(v); }, [&] { ++scaledDone; });
  // This lerp is watched only through its callback, so its progress values go to the shared empty
  // action.
  DeferredCalls::CallLerpRealtime(owner, 0.5f, ActionExtensions::EmptyActionFloat,
                                  [&] { ++realLerpDone; });
  DeferredCalls::CallWaitForRealTimeSeconds(owner, 0.5f, Record(), Done());
  backend.StepFrames(29);
  EXPECT_EQ(callbacks, 0);
  backend.Step();  // 30/60 s = 0.5 s of real time
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(realLerpDone, 1);
  // Unlike the scaled wait, whose last value may overshoot, this one ends on the requested
  // duration itself.
  EXPECT_EQ(values.back(), 0.5f);  // exactly `seconds`
  // The scaled lerp stays alive but must neither finish nor leave 0, however many frames go by.
  backend.StepFrames(100);
  EXPECT_EQ(scaledDone, 0);
  for (float v : scaled) EXPECT_EQ(v, 0.0f);
}

TEST_F(DeferredCallsTest, SecondsProgressPassesElapsedTimeWithALastValueOfAtLeastSeconds) {
  // 0.03 s does not divide one second: 33 frames reach 0.99 s and the 34th reaches 1.02 s. The
  // progress value is the elapsed time in seconds, not a fraction, and is not cut down to the
  // duration.
  backend.set_frameDelta(0.03);
  DeferredCalls::CallWaitForSeconds(owner, 1.0f, Record(), Done());
  backend.StepFrames(40);
  EXPECT_EQ(values.front(), 0.0f);
  EXPECT_GE(values.back(), 1.0f);
  EXPECT_NEAR(values.back(), 1.02f, 1e-4f);  // 34 frames of 0.03 s
  // Only the last value may reach the limit. The index needs at least two recorded values, which
  // the start value and the steps provide.
  EXPECT_LT(values[values.size() - 2], 1.0f);
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(callbackFrame, frames.back());
}

TEST_F(DeferredCallsTest, ScaledAndRealTimers) {
  backend.set_frameDelta(0.02);
  std::vector<std::pair<int, int>> scaled, real;  // (n, frame)
  // The scaled timer makes no call at the start: its first tick comes after one interval and
  // already carries the number 2. The real-time timer ticks at once with 1.
  DeferredCalls::CallTimer(owner, 3.0f, 1.0f,
                           [&](int n) { scaled.emplace_back(n, Time::frameCount()); }, Done());
  // The callback records -1 in the same vector as the ticks, so the vector also shows that it
  // comes after the last tick.
  DeferredCalls::CallTimerRealtime(
      owner, 3.0f, 1.0f, [&](int n) { real.emplace_back(n, Time::frameCount()); },
      [&] { real.emplace_back(-1, Time::frameCount()); });
  ASSERT_EQ(real.size(), 1u);
  EXPECT_EQ(real[0], std::make_pair(1, 0));  // at once
  backend.StepFrames(200);
  ASSERT_EQ(scaled.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(scaled[static_cast<std::size_t>(i)].first, i + 2);
    // One frame of slack covers the rounding of 50 added frame times of 0.02 s.
    EXPECT_NEAR(scaled[static_cast<std::size_t>(i)].second, 50 * (i + 1), 1);  // near 1, 2, 3 s
  }
  EXPECT_EQ(callbacks, 1);
  EXPECT_GE(callbackFrame, scaled.back().second);
  ASSERT_EQ(real.size(), 5u);
  EXPECT_EQ(real[1], std::make_pair(2, 50));
  EXPECT_EQ(real[2], std::make_pair(3, 100));
  EXPECT_EQ(real[3], std::make_pair(4, 150));  // in the step that reaches 3 s…
  EXPECT_EQ(real[4], std::make_pair(-1, 150));  // …followed by the callback
}

TEST_F(DeferredCallsTest, AFrameOfTwoAndAHalfIntervals) {
  // A frame of 0.1 s holds 2.5 intervals of 0.04 s. The scaled timer makes one call per full
  // interval, while the real-time timer makes a single call with the number reached, here 1 + 2 =
  // 3.
  backend.set_frameDelta(0.1);
  std::vector<int> scaled, real;
  DeferredCalls::CallTimer(owner, 10.0f, 0.04f, [&](int n) { scaled.push_back(n); });
  DeferredCalls::CallTimerRealtime(owner, 10.0f, 0.04f, [&](int n) { real.push_back(n); },
                                   ActionExtensions::EmptyAction);
  backend.Step();
  EXPECT_EQ(scaled, (std::vector<int>{2, 3}));  // two ticks in one frame
  EXPECT_EQ(real, (std::vector<int>{1, 3}));    // one tick, the number jumps by 2
}

TEST_F(DeferredCallsTest, TimersWithoutAUsableIntervalTickOncePerStep) {
  std::vector<int> scaled, real;
  // 0.05 s is three frames of 1/60 s. With an interval of zero or less each frame gives one tick:
  // 2, 3, 4, preceded by the immediate 1 for the real-time timer.
  DeferredCalls::CallTimer(owner, 0.05f, 0.0f, [&](int n) { scaled.push_back(n); });
  DeferredCalls::CallTimerRealtime(owner, 0.05f, -1.0f, [&](int n) { real.push_back(n); },
                                   Done());
  backend.StepFrames(10);
  EXPECT_EQ(scaled, (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(real, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(callbacks, 1);
}

TEST_F(DeferredCallsTest, TimerWhoseIntervalCannotBeCountedOffDoesNotStallTheFrame) {
  // An interval below the float resolution of the accumulated time, and an endless head start:
  // subtracting the interval changes nothing, so each step ticks once and drops the rest.
  struct Case {
    float firstTime, interval;
  };
  // At 1/60 a float can only change in steps of about 2e-9, so taking away 1e-10 gives the same
  // number back. Infinity minus 1 is infinity again. A loop that waits for the remainder to drop
  // below the interval would not end in either case.
  for (auto c : {Case{0.0f, 1e-10f}, Case{INFINITY, 1.0f}}) {
    std::vector<int> ticks;
    callbacks = 0;
    DeferredCalls::CallTimer(owner, 0.05f, c.firstTime, c.interval,
                             [&](int n) { ticks.push_back(n); }, Done());
    backend.StepFrames(5);
    EXPECT_EQ(callbacks, 1) << c.interval;
    ASSERT_FALSE(ticks.empty()) << c.interval;
    EXPECT_EQ(ticks.front(), 2) << c.interval;
    EXPECT_LE(ticks.size(), 4u) << c.interval;  // at most one per step
  }
}

TEST_F(DeferredCallsTest, StoppedOrOwnerlessTasksCallNothingMore) {
  // Passing 0 at the start and one value in each of ten frames gives the 11 values expected after
  // the stop.
  TaskHandle h = DeferredCalls::CallLerp(owner, 1.0f, Record(), Done());
  backend.StepFrames(10);
  float last = values.back();
  DeferredCalls::SafeStopTask(owner, h);
  DeferredCalls::SafeStopTask(owner, TaskHandle());  // empty: nothing
  backend.StepFrames(100);
  EXPECT_EQ(values.back(), last);
  EXPECT_EQ(values.size(), 11u);
  EXPECT_EQ(callbacks, 0);

  // The wait needs six frames. The owner is inactive for twenty, so the time passes without the
  // call, and switching the owner on again must not bring it back.
  DeferredCalls::CallWaitForSeconds(owner, 0.1f, Done());
  owner->gameObject()->SetActive(false);
  backend.StepFrames(20);
  owner->gameObject()->SetActive(true);
  // Due two frames later, but the owner is destroyed before that, which ends the wait without its
  // callback.
  DeferredCalls::CallWaitForFrame(owner, 2, Done());
  Object::Destroy(owner);
  backend.StepFrames(5);
  EXPECT_EQ(callbacks, 0);
  // Starting a call on a destroyed owner is an error reported at once, not a call that silently
  // never comes.
  EXPECT_THROW(DeferredCalls::CallWaitForOneFrame(owner, Done()), MissingReferenceException);
}

TEST_F(DeferredCallsTest, LerpBodiesRunOnAnOwnerOfTheCallersChoice) {
  auto other = GameObject::Create("other")->AddComponent<Owner>();
  // DoCallLerp only builds the coroutine. The first value is passed when an owner starts it, and
  // the body is moved because StartCoroutine takes it over.
  Task body = DeferredCalls::DoCallLerp(0.1f, Record(), Done());
  EXPECT_TRUE(values.empty());  // not started
  other->StartCoroutine(std::move(body));
  EXPECT_EQ(values.size(), 1u);
  backend.StepFrames(10);
  EXPECT_EQ(values.back(), 1.0f);
  EXPECT_EQ(callbacks, 1);
}

TEST(ActionAndCurveExtensionsTest, SharedCallbacksAndCurves) {
  ActionExtensions::EmptyAction();
  ActionExtensions::EmptyActionInt(1);
  ActionExtensions::EmptyActionFloat(1.0f);
  ActionExtensions::EmptyActionBool(true);
  for (float t : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) {
    // The smooth curve is 3t² - 2t³: at t = 0.1 it gives 0.03 - 0.002 = 0.028. Smooth10 is its
    // mirror, 1 - s.
    float s = 3 * t * t - 2 * t * t * t;
    EXPECT_NEAR(AnimationCurveExtensions::Smooth01.Evaluate(t), s, 1e-6f);
    EXPECT_NEAR(AnimationCurveExtensions::Smooth10.Evaluate(t), 1 - s, 1e-6f);
  }
  // Past the last key the curve holds its end value.
  EXPECT_EQ(AnimationCurveExtensions::Smooth01.Evaluate(1.5f), 1.0f);

  AnimationCurve negative{Keyframe(0, -2), Keyframe(1, -1)};
  // The maximum never falls below 0, so a curve with only negative keys gives 0 and not -1. The
  // minimum has no such floor, and for a curve without keys it is FLT_MAX.
  EXPECT_EQ(AnimationCurveExtensions::GetMax(negative), 0.0f);
  EXPECT_EQ(AnimationCurveExtensions::GetMin(negative), -2.0f);
  AnimationCurve mixed{Keyframe(0, 3), Keyframe(0.5f, -4), Keyframe(1, 7)};
  EXPECT_EQ(AnimationCurveExtensions::GetMax(mixed), 7.0f);
  EXPECT_EQ(AnimationCurveExtensions::GetMin(mixed), -4.0f);
  EXPECT_EQ(AnimationCurveExtensions::GetMin(AnimationCurve()), FLT_MAX);
  EXPECT_EQ(AnimationCurveExtensions::GetMax(AnimationCurve()), 0.0f);
}

}  // namespace
}  // namespace tl::test
