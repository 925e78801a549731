// Clocks, fixed steps, frame order of systems and tasks, and the headless backend.
#include <cmath>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Task.h"
#include "platform/core/Time.h"
#include "platform/math/AnimationCurve.h"

namespace tl::test {
namespace {

using FrameTest = EngineFixture;

// Points at the vector of the running test. Recorder and RecordWaits write through it without a
// null check, so it must be set before a frame is stepped.
std::vector<std::string>* g_order = nullptr;

// Callbacks, engine systems and the coroutine all append to the same list, so their order relative
// to one another can be compared in one go.
struct Recorder : MonoBehaviour {
  void Start() override { g_order->push_back("Start"); }
  void FixedUpdate() override { g_order->push_back("FixedUpdate"); }
  void Update() override { g_order->push_back("Update"); }
  void LateUpdate() override { g_order->push_back("LateUpdate"); }
  void OnGUI() override { g_order->push_back("OnGUI"); }
};

// Goes round through three kinds of wait, each resumed at a different point of a frame. One pass
// takes two frames when a frame holds one fixed step: the first wait ends in one frame, the other
// two in the next.
Task RecordWaits() {
  for (;;) {
    co_await WaitForFixedUpdate();
    g_order->push_back("task:fixed");
    co_await WaitForNextFrame();
    g_order->push_back("task:frame");
    co_await WaitForEndOfFrame();
    g_order->push_back("task:end");
  }
}

TEST_F(FrameTest, OneStepRunsThePhasesInOrder) {
  std::vector<std::string> order;
  g_order = &order;
  auto& engine = Engine::Instance();
  const char* names[] = {"FrameStart", "FixedStep", "Input",     "AfterUpdate",
                         "Render",     "Overlay",   "EndOfFrame"};
  EnginePhase phases[] = {EnginePhase::FrameStart, EnginePhase::FixedStep, EnginePhase::Input,
                          EnginePhase::AfterUpdate, EnginePhase::Render,   EnginePhase::Overlay,
                          EnginePhase::EndOfFrame};
  // `names` and `phases` are parallel arrays of seven entries. Each lambda holds its own copy of
  // the name, while `order` is captured by reference and must outlive the stepping.
  for (int i = 0; i < 7; ++i)
    engine.AddSystem(phases[i], names[i], [&order, n = std::string(names[i])] { order.push_back(n); });
  auto rec = GameObject::Create("r")->AddComponent<Recorder>();
  rec->StartCoroutine(RecordWaits());
  backend.set_frameDelta(0.02);  // one fixed step per frame
  backend.Step();
  // The coroutine resumes once here, after the FixedStep systems, and then waits for the next
  // frame, so no other task entry appears.
  EXPECT_EQ(order, (std::vector<std::string>{"FrameStart", "Start", "FixedUpdate", "FixedStep",
                                             "task:fixed", "Input", "Update", "AfterUpdate",
                                             "LateUpdate", "Render", "OnGUI", "Overlay",
                                             "EndOfFrame"}));
  order.clear();
  backend.Step();
  // Start is gone, having run once. The coroutine resumes after Update, then again between Overlay
  // and the EndOfFrame systems. There is no "task:fixed" because it was still waiting for the
  // frame when the fixed step ran.
  EXPECT_EQ(order, (std::vector<std::string>{"FrameStart", "FixedUpdate", "FixedStep", "Input",
                                             "Update", "task:frame", "AfterUpdate", "LateUpdate",
                                             "Render", "OnGUI", "Overlay", "task:end",
                                             "EndOfFrame"}));
  // `order` is about to go out of scope, so the global must not keep pointing at it.
  g_order = nullptr;
}

TEST_F(FrameTest, SystemsOrderRemovalAndExceptions) {
  auto& engine = Engine::Instance();
  std::vector<int> calls;
  // The last argument orders systems within a phase, lower first. This one is registered first but
  // runs last, after the default-ordered "once" and after "bad" at 5.
  engine.AddSystem(EnginePhase::AfterUpdate, "late", [&] { calls.push_back(2); }, 10);
  // Captured by reference, since the id is known only once AddSystem has returned; by the time the
  // system runs it has been filled in.
  int selfId = 0;
  selfId = engine.AddSystem(EnginePhase::AfterUpdate, "once", [&] {
    calls.push_back(1);
    Engine::Instance().RemoveSystem(selfId);
  });
  engine.AddSystem(EnginePhase::AfterUpdate, "bad", [] { throw std::runtime_error("x"); }, 5);
  backend.StepFrames(2);
  // The first frame gives 1 and 2. The second gives only 2, because "once" removed itself while
  // running. The throw at order 5 does not keep the system at 10 from running.
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(logs.Count(LogLevel::Error, "Exception in system bad: x"), 2u);
}

TEST_F(FrameTest, ClocksFollowTheVirtualRealClockAndTimeScale) {
  EXPECT_EQ(Time::frameCount(), 0);
  backend.StepFrames(60);
  EXPECT_EQ(Time::frameCount(), 60);
  EXPECT_EQ(Time::realtimeSinceStartupAsDouble(), 1.0);  // exact, not 0.9999…
  EXPECT_EQ(Time::timeAsDouble(), 1.0);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(Time::smoothDeltaTime(), 1.0f / 60.0f);
  EXPECT_NEAR(Time::fixedTime(), 1.0f, 1e-6f);

  Time::SetTimeScale(0.5f);
  backend.StepFrames(60);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f / 120.0f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f / 60.0f);
  // The first second ran at full speed and the next at half: 1.0 + 60 / 120 = 1.5, while unscaled
  // time reaches 2.0.
  EXPECT_NEAR(Time::timeAsDouble(), 1.5, 1e-12);
  EXPECT_NEAR(Time::unscaledTimeAsDouble(), 2.0, 1e-12);
  // A fixed step of 0.02 s of scaled time takes 0.04 s of real time at half speed.
  EXPECT_FLOAT_EQ(Time::fixedUnscaledDeltaTime(), 0.04f);

  Time::SetTimeScale(-1.0f);
  Time::SetFixedDeltaTime(0.0f);
  // A negative scale and a zero step are refused: the old values stay and each attempt logs one
  // error.
  EXPECT_EQ(Time::timeScale(), 0.5f);
  EXPECT_EQ(Time::fixedDeltaTime(), 0.02f);
  EXPECT_EQ(Errors(), 2u);
}

TEST_F(FrameTest, LongFramesAreCappedAndFixedStepsCatchUp) {
  struct Counter : MonoBehaviour {
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
  };
  auto c = GameObject::Create("c")->AddComponent<Counter>();
  // This frame's 1/60 s is shorter than a fixed step, so it runs none and is carried over into the
  // next frame.
  backend.Step();  // Start
  Time::SetMaximumDeltaTime(0.1f);
  Engine::Instance().Step(5.0);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
  // The cap limits the frame's delta but not the real clock, which advances by the full 5 s.
  EXPECT_NEAR(Time::realtimeSinceStartupAsDouble(), 5.0 + 1.0 / 60.0, 1e-9);
  EXPECT_EQ(c->fixed, 5);  // (1/60 + 0.1) s of scaled time holds five 0.02 s steps
  Time::SetTimeScale(0.0f);
  Engine::Instance().Step(1.0);
  // At a time scale of zero a whole real second adds no scaled time, so no fixed step becomes due.
  EXPECT_EQ(c->fixed, 5);
}

TEST_F(FrameTest, HeadlessBackendStepsExactFrames) {
  HeadlessBackend b(0.02);
  EXPECT_EQ(b.StepSeconds(1.0), 50);
  // The second backend steps the same engine as the fixture's, which had not been stepped yet, so
  // the frame count equals its own 50.
  EXPECT_EQ(Time::frameCount(), 50);
  EXPECT_TRUE(b.StepUntil([] { return Time::frameCount() == 53; }, 10));
  EXPECT_FALSE(b.StepUntil([] { return false; }, 3));
  // 50 frames for the second, 3 to get from frame 50 to 53, and the full limit of 3 for the
  // condition that never holds.
  EXPECT_EQ(b.framesStepped(), 56);
  EXPECT_THROW(b.set_frameDelta(0.0), std::invalid_argument);
  Application::SetTargetFrameRate(60);
  EXPECT_EQ(Application::targetFrameRate(), 60);
}

TEST(AnimationCurveTest, HermiteEvaluationAndEnds) {
  AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  // Flat tangents at both ends reduce the curve to 3t² - 2t³; at 0.25 that is 0.1875 - 0.03125 =
  // 0.15625.
  for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
    EXPECT_NEAR(ease.Evaluate(t), 3 * t * t - 2 * t * t * t, 1e-6f) << t;
  // Outside the keys the curve holds the value of the nearest end.
  EXPECT_EQ(ease.Evaluate(-1.0f), 0.0f);
  EXPECT_EQ(ease.Evaluate(2.0f), 1.0f);
  AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 4);
  EXPECT_NEAR(line.Evaluate(0.5f), 1.0f, 1e-6f);
  AnimationCurve empty;
  EXPECT_EQ(empty.Evaluate(0.3f), 0.0f);
  // Infinite tangents between two keys turn the segment into a step: the left value 1 holds right
  // up to the second key.
  AnimationCurve step{Keyframe(0, 1, 0, INFINITY), Keyframe(1, 5, INFINITY, 0)};
  EXPECT_EQ(step.Evaluate(0.9f), 1.0f);
  AnimationCurve c;
  // AddKey returns the index the key ends up at, and keys stay sorted by time. The key at time 0
  // therefore goes in front and pushes the one at time 1 to index 1. A second key at an existing
  // time is refused with -1.
  EXPECT_EQ(c.AddKey(1, 1), 0);
  EXPECT_EQ(c.AddKey(0, 0), 0);
  EXPECT_EQ(c.AddKey(0, 3), -1);
  EXPECT_EQ(c[1].time, 1.0f);
}

}  // namespace
}  // namespace tl::test
