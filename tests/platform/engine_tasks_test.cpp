// Frame-stepped tasks: waits, nesting, stopping, owners going away, exceptions.
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Task.h"
#include "platform/core/Time.h"

namespace tl::test {
namespace {

// Writes Update calls and task steps into one list, each tagged with its frame number, so a single
// comparison checks both the order within a frame and the frame itself.
struct Runner : MonoBehaviour {
  std::vector<std::string> marks;
  void Mark(const std::string& what) {
    marks.push_back(what + "@" + std::to_string(Time::frameCount()));
  }
  void Update() override { marks.push_back("Update@" + std::to_string(Time::frameCount())); }
};

// Gives each test an active object with a Runner on it. The base SetUp goes first, so the runner
// is created in the engine that it prepares.
class TasksTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    go = GameObject::Create("runner");
    runner = go->AddComponent<Runner>();
  }
  Ref<GameObject> go;
  Ref<Runner> runner;
};

// Leaves "begin", n times "step" and "end". No wait separates the last step from "end", so both
// fall in the same frame. The raw pointer is copied into the coroutine, so the Runner has to
// outlive the task's steps.
Task Frames(Runner* r, int n) {
  r->Mark("begin");
  for (int i = 0; i < n; ++i) {
    co_await WaitForNextFrame();
    r->Mark("step");
  }
  r->Mark("end");
}

TEST_F(TasksTest, FirstStepRunsInsideStartThenAfterUpdateOfEachFrame) {
  TaskHandle h = runner->StartCoroutine(Frames(runner.Get(), 2));
  EXPECT_TRUE(h);
  EXPECT_TRUE(h.IsRunning());
  // No frame has been stepped yet, so the mark carries frame 0 and can only come from
  // StartCoroutine itself.
  EXPECT_EQ(runner->marks, (std::vector<std::string>{"begin@0"}));
  backend.StepFrames(3);
  EXPECT_EQ(runner->marks, (std::vector<std::string>{"begin@0", "Update@1", "step@1", "Update@2",
                                                     "step@2", "end@2", "Update@3"}));
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(h);  // a finished task's handle stays non-empty
  EXPECT_EQ(Engine::Instance().runningTaskCount(), 0u);
}

TEST_F(TasksTest, TaskStartedDuringUpdateWaitsForTheNextFrame) {
  struct Starter : MonoBehaviour {
    Runner* r = nullptr;
    bool done = false;
    void Update() override {
      // The flag limits this to one start; without it each frame would add another task.
      if (!done) r->StartCoroutine(Frames(r, 1));
      done = true;
    }
  };
  auto s = GameObject::Create("s")->AddComponent<Starter>();
  s->r = runner.Get();
  backend.StepFrames(2);
  // The wait begins during Update of frame 1, but the task pass later in that frame does not
  // satisfy it. The step therefore carries frame 2.
  EXPECT_EQ(runner->marks, (std::vector<std::string>{"Update@1", "begin@1", "Update@2", "step@2",
                                                     "end@2"}));
}

Task FixedAndEnd(Runner* r) {
  co_await WaitForFixedUpdate();
  // Asks the clock where the task was resumed, so a wake-up in the right frame but the wrong phase
  // would be marked "not fixed".
  r->Mark(Time::inFixedTimeStep() ? "fixed" : "not fixed");
  co_await WaitForEndOfFrame();
  r->Mark("end of frame");
}

TEST_F(TasksTest, FixedStepAndEndOfFrameWaits) {
  runner->StartCoroutine(FixedAndEnd(runner.Get()));
  backend.Step();  // 1/60 s: no fixed step yet
  EXPECT_EQ(runner->marks, (std::vector<std::string>{"Update@1"}));
  backend.Step();
  // Two frames add up to 2/60 s, enough for one fixed step. It runs ahead of Update, and the
  // end-of-frame wait begun in it is met in the same frame.
  EXPECT_EQ(runner->marks,
            (std::vector<std::string>{"Update@1", "fixed@2", "Update@2", "end of frame@2"}));
}

Task Seconds(Runner* r, float s, bool real) {
  if (real)
    co_await WaitForSecondsRealtime(s);
  else
    co_await WaitForSeconds(s);
  r->Mark(real ? "real" : "scaled");
}

TEST_F(TasksTest, ScaledSecondsStopAtTimeScaleZeroRealSecondsDoNot) {
  Time::SetTimeScale(0.0f);
  runner->StartCoroutine(Seconds(runner.Get(), 1.0f, false));
  runner->StartCoroutine(Seconds(runner.Get(), 1.0f, true));
  backend.StepFrames(59);
  // One Update mark per frame and nothing else: neither wait has finished after 59/60 s.
  EXPECT_EQ(runner->marks.size(), 59u);
  backend.Step();  // exactly 1 s of real time
  EXPECT_EQ(runner->marks.back(), "real@60");
  backend.StepFrames(600);
  // Ten more seconds of real time pass at scale zero, and the scaled wait is still the one task
  // left.
  EXPECT_EQ(Engine::Instance().runningTaskCount(), 1u);
  Time::SetTimeScale(1.0f);
  backend.StepFrames(59);
  EXPECT_EQ(Engine::Instance().runningTaskCount(), 1u);
  backend.Step();
  // Frames 60 + 600 + 60 = 720: the scaled second is counted only from the moment the scale
  // returns to 1.
  EXPECT_EQ(runner->marks.back(), "scaled@720");
}

Task Child(Runner* r) {
  r->Mark("child");
  co_await WaitForNextFrame();
  r->Mark("child end");
}
Task Parent(Runner* r) {
  r->Mark("parent");
  co_await Child(r);
  r->Mark("parent after child");
  // The list holds 5 marks when the wait begins and 6 after Update of frame 2. Update of frame 3
  // makes it 7, so the condition first holds there.
  co_await WaitUntil([r] { return r->marks.size() > 6; });
  r->Mark("until");
}

TEST_F(TasksTest, AwaitingAnotherTaskRunsItInline) {
  runner->StartCoroutine(Parent(runner.Get()));
  EXPECT_EQ(runner->marks, (std::vector<std::string>{"parent@0", "child@0"}));
  backend.StepFrames(3);
  // The child's last mark and the parent's next one share frame 1: the parent goes on as soon as
  // the child ends, without losing a frame.
  EXPECT_EQ(runner->marks,
            (std::vector<std::string>{"parent@0", "child@0", "Update@1", "child end@1",
                                      "parent after child@1", "Update@2", "Update@3", "until@3"}));
}

// Has no end of its own, so it disappears only by being stopped, which is what the tests below
// count on.
Task Forever(Runner* r) {
  for (;;) {
    co_await WaitForNextFrame();
    r->Mark("tick");
  }
}

TEST_F(TasksTest, StopByHandleDeactivationAndDestruction) {
  TaskHandle a = runner->StartCoroutine(Forever(runner.Get()));
  TaskHandle b = runner->StartCoroutine(Forever(runner.Get()));
  backend.Step();
  runner->StopCoroutine(a);
  EXPECT_FALSE(a.IsRunning());
  EXPECT_TRUE(b.IsRunning());
  runner->StopCoroutine(TaskHandle());  // empty: nothing happens
  runner->marks.clear();
  backend.Step();
  EXPECT_EQ(runner->marks, (std::vector<std::string>{"Update@2", "tick@2"}));

  // Disabling the behaviour keeps the task; deactivating the object stops it.
  runner->set_enabled(false);
  backend.Step();
  EXPECT_TRUE(b.IsRunning());
  go->SetActive(false);
  // Checked without stepping a frame: deactivation stops the task at once.
  EXPECT_FALSE(b.IsRunning());
  go->SetActive(true);
  runner->set_enabled(true);
  runner->marks.clear();
  backend.Step();
  // Activating the object again does not bring the stopped task back, so only Update is marked.
  EXPECT_EQ(runner->marks, (std::vector<std::string>{"Update@4"}));

  // Destroying the owner stops its tasks.
  TaskHandle c = runner->StartCoroutine(Forever(runner.Get()));
  Object::Destroy(runner);
  // The destroy is given one frame to take effect before the handle is checked.
  backend.Step();
  EXPECT_FALSE(c.IsRunning());
  EXPECT_EQ(Engine::Instance().runningTaskCount(), 0u);
}

TEST_F(TasksTest, StartingOnAnInactiveObjectFailsWithAnEmptyHandle) {
  go->SetActive(false);
  TaskHandle h = runner->StartCoroutine(Frames(runner.Get(), 1));
  EXPECT_FALSE(h);
  // Even "begin" is missing, although it comes before the first wait: calling Frames only creates
  // the task, and StartCoroutine is what runs it.
  EXPECT_TRUE(runner->marks.empty());
  EXPECT_EQ(logs.Count(LogLevel::Error,
                       "Coroutine couldn't be started because the game object 'runner' is inactive!"),
            1u);
}

// Takes the handle by pointer, because its value is filled in only after the task has been
// created.
Task StopsItself(Runner* r, TaskHandle* self) {
  r->Mark("a");
  r->StopCoroutine(*self);
  r->Mark("rest of step");
  co_await WaitForNextFrame();
  r->Mark("never");
}

TEST_F(TasksTest, StoppingFromInsideFinishesTheStepAndRunsNoMore) {
  TaskHandle h;
  // Start through a wait so the handle exists before the task stops itself.
  auto starter = [](Runner* r, TaskHandle* self) -> Task {
    co_await WaitForNextFrame();
    // The handle belongs to the outer task, so stopping it from here must also end the nested task
    // that is running.
    co_await StopsItself(r, self);
  };
  h = runner->StartCoroutine(starter(runner.Get(), &h));
  backend.StepFrames(3);
  // Stopping does not cut the current step short: "rest of step" is still marked, and the next
  // wait is where the task ends for good.
  EXPECT_EQ(runner->marks, (std::vector<std::string>{"Update@1", "a@1", "rest of step@1",
                                                     "Update@2", "Update@3"}));
  EXPECT_FALSE(h.IsRunning());
}

Task Throws(Runner* r) {
  // Suspends first, so the exception is thrown while the engine resumes the task in frame 1 and
  // not inside StartCoroutine.
  co_await WaitForNextFrame();
  throw std::runtime_error("task failed");
}
Task ThrowsInChild(Runner* r) {
  // The child's exception comes out of this co_await, which skips the mark below and ends the
  // parent too.
  co_await Throws(r);
  r->Mark("never");
}

TEST_F(TasksTest, ExceptionInATaskIsLoggedAndEndsIt) {
  TaskHandle h = runner->StartCoroutine(ThrowsInChild(runner.Get()));
  backend.StepFrames(2);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(logs.Count(LogLevel::Error, "Exception in test.Runner.Coroutine: task failed"), 1u);
  // One error in total, although the exception passed through two tasks, and the second frame adds
  // none.
  EXPECT_EQ(Errors(), 1u);
  EXPECT_EQ(runner->marks, (std::vector<std::string>{"Update@1", "Update@2"}));
}

TEST_F(TasksTest, ManyTasksStopAndRestartWithoutCrossTalk) {
  std::vector<TaskHandle> hs;
  for (int i = 0; i < 100; ++i) hs.push_back(runner->StartCoroutine(Forever(runner.Get())));
  // Stops every other task, 0 to 98, leaving 50 running and 50 gaps between them.
  for (int i = 0; i < 100; i += 2) runner->StopCoroutine(hs[static_cast<std::size_t>(i)]);
  runner->marks.clear();
  backend.Step();
  EXPECT_EQ(runner->marks.size(), 51u);  // Update + 50 ticks
  // Slots are reused: old handles must not see the new tasks.
  for (int i = 0; i < 50; ++i) runner->StartCoroutine(Forever(runner.Get()));
  for (int i = 0; i < 100; i += 2) EXPECT_FALSE(hs[static_cast<std::size_t>(i)].IsRunning());
  runner->StopAllCoroutines();
  // Clears the 50 survivors and the 50 new tasks alike; the owner's count and the engine's must
  // agree.
  EXPECT_EQ(runner->runningTaskCount(), 0u);
  EXPECT_EQ(Engine::Instance().runningTaskCount(), 0u);
}

}  // namespace
}  // namespace tl::test
