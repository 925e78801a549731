// The time validator with fake clocks and a scripted network: every exchange completes inside
// the call that starts it, and time limits pass only when the test moves the tick counter.
#include <gtest/gtest.h>

#include "NtpTestSupport.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "timecheck/NtpRequest.h"
#include "timecheck/TimeValidator.h"

namespace tl {
namespace {

using test::Bytes;
using test::Reply;
using R = TimeValidationResult;

constexpr std::uint16_t kFirst = 1001, kSecond = 1002;

class TimeValidatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    savedServers = NtpRequest::DefaultServers();
    NtpRequest::SetDefaultServers({"127.0.0.1:1001", "127.0.0.1:1002"});
  }
  void TearDown() override {
    Engine::Reset();
    NtpRequest::SetDefaultServers(savedServers);
  }

  Ref<TimeValidator> Create() {
    return GameObject::Create("validator")->AddComponent<TimeValidator>();
  }
  // Moves the clocks, then runs two frames (the second lets a task waiting on another go on).
  void Run(std::uint32_t ms) {
    clock.Advance(ms);
    Engine::Instance().Step(1.0 / 60);
    Engine::Instance().Step(1.0 / 60);
  }
  // The server on `port` answers with network time device-clock + `offset`.
  void Answer(std::uint16_t port, std::chrono::milliseconds offset) {
    net.servers[port] = [this, offset](std::span<const std::uint8_t> req) {
      return std::vector<Bytes>{Reply::At(clock.UtcNow() + offset).Build(req)};
    };
  }
  TimeValidator::Callback Record() {
    return [this](R r) { answers.push_back(r); };
  }
  int Requests(std::uint16_t port) { return net.requests[port]; }

  std::array<std::string, 2> savedServers;
  test::FakeClock clock;
  test::FakeReachability reachability;
  test::InlineThreads threads;
  test::ScriptedSockets net;
  NetOverride<NetClock> useClock{clock};
  NetOverride<NetReachability> useReachability{reachability};
  NetOverride<NetThreads> useThreads{threads};
  NetOverride<NetSockets> useSockets{net};
  std::vector<R> answers;
};

TEST_F(TimeValidatorTest, ClockDifferenceAgainstTheBoundary) {
  using std::chrono::minutes;
  using std::chrono::seconds;
  struct Case {
    const char* name;
    std::chrono::milliseconds networkMinusDevice;
    R expected;
  };
  const Case cases[] = {
      {"same time", seconds(0), R::Success},
      {"device 4:59 ahead", -(minutes(4) + seconds(59)), R::Success},
      {"device 5:00 ahead", -minutes(5), R::Success},
      {"device 5:01 ahead", -(minutes(5) + seconds(1)), R::HardwareTimeShiftLater},
      {"device 4:59 behind", minutes(4) + seconds(59), R::Success},
      {"device 5:00 behind", minutes(5), R::Success},
      {"device 5:01 behind", minutes(5) + seconds(1), R::HardwareTimeShiftFaster},
      {"device a day behind", std::chrono::hours(24), R::HardwareTimeShiftFaster},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::Reset();
    answers.clear();
    Answer(kFirst, c.networkMinusDevice);
    auto v = Create();
    v->TimeValidation(Record());  // the outcome is already known: answered at once
    EXPECT_EQ(answers, std::vector<R>{c.expected});
    EXPECT_EQ(v->Result(), c.expected);
    EXPECT_EQ(v->State(),
              c.expected == R::Success ? TimeValidateState::Succeeded : TimeValidateState::Failed);
  }
}

TEST_F(TimeValidatorTest, BoundaryComesFromTheField) {
  Answer(kFirst, -std::chrono::minutes(3));
  auto go = GameObject::Create("validator");
  go->SetActive(false);
  auto v = go->AddComponent<TimeValidator>();
  v->boundaryMinutes = 2.5f;
  go->SetActive(true);  // created now, with the designer's value
  EXPECT_EQ(v->Result(), R::HardwareTimeShiftLater);
}

TEST_F(TimeValidatorTest, AttemptLimitsAre3And15And75SecondsPerServerThenTimeOut) {
  auto v = Create();
  v->TimeValidation(Record());
  const struct {
    std::uint32_t limit;
    int attempt;
  } steps[] = {{3000, 1}, {15000, 2}, {75000, 3}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.attempt);
    EXPECT_EQ(Requests(kFirst), s.attempt);
    EXPECT_EQ(Requests(kSecond), s.attempt - 1);
    Run(s.limit);  // the limit reached, not exceeded
    EXPECT_EQ(Requests(kSecond), s.attempt - 1);
    Run(1);
    EXPECT_EQ(Requests(kSecond), s.attempt);
    Run(s.limit);
    EXPECT_EQ(Requests(kFirst), s.attempt);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(v->State(), TimeValidateState::Requesting);
    Run(1);
  }
  // 2 x (3 + 15 + 75) s and a few ms: all three attempts failed.
  EXPECT_EQ(answers, std::vector<R>{R::TimeOut});
  EXPECT_EQ(v->State(), TimeValidateState::Failed);
  EXPECT_EQ(Requests(kFirst), 3);
  EXPECT_EQ(Requests(kSecond), 3);
  Run(1000000);
  EXPECT_EQ(answers.size(), 1u);
  EXPECT_EQ(Requests(kFirst), 3);
}

TEST_F(TimeValidatorTest, SecondServerAnswersAfterTheFirstLimit) {
  Answer(kSecond, std::chrono::seconds(0));
  auto v = Create();
  v->TimeValidation(Record());
  Run(3000);
  EXPECT_TRUE(answers.empty());
  Run(1);
  EXPECT_EQ(answers, std::vector<R>{R::Success});
}

TEST_F(TimeValidatorTest, QueuedCallersAreAnsweredOnceInOrderAndRemovedOnesNever) {
  auto v = Create();
  std::vector<std::string> calls;
  auto a = v->TimeValidation([&](R) { calls.push_back("a"); });
  auto b = v->TimeValidation([&](R) { calls.push_back("b"); });
  auto c = v->TimeValidation([&](R) { calls.push_back("c"); });
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(v->WaitingCount(), 3u);
  b->Remove();
  b->Remove();  // no effect, and no other caller is taken out
  TimeValidateTaskExtensions::StopTask(nullptr);
  EXPECT_EQ(v->WaitingCount(), 2u);

  Answer(kSecond, std::chrono::seconds(0));
  Run(3001);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(v->WaitingCount(), 0u);
  Run(200000);
  EXPECT_EQ(calls.size(), 2u);

  // Known outcome: answered at once, no handle.
  EXPECT_EQ(v->TimeValidation([&](R r) { calls.push_back(ToString(r)); }), nullptr);
  EXPECT_EQ(calls.back(), "Success");
  TimeValidateTaskExtensions::StopTask(a);  // after the outcome: harmless
}

TEST_F(TimeValidatorTest, OfflineAnswersAtOnceUntilTheAppReturnsOnline) {
  reachability.reachable = false;
  auto v = Create();
  EXPECT_EQ(v->State(), TimeValidateState::Failed);
  EXPECT_EQ(v->TimeValidation(Record()), nullptr);
  EXPECT_EQ(answers, std::vector<R>{R::OffLine});
  EXPECT_EQ(Requests(kFirst), 0);

  Run(500000);
  v->TimeValidation(Record());
  EXPECT_EQ(answers.back(), R::OffLine);

  // Back from the background, still offline: callers queued meanwhile stay queued.
  Application::SetPaused(true);
  v->TimeValidation(Record());
  Application::SetPaused(false);
  EXPECT_EQ(v->Result(), R::OffLine);
  EXPECT_EQ(v->WaitingCount(), 1u);
  EXPECT_EQ(answers.size(), 2u);

  reachability.reachable = true;
  Answer(kFirst, std::chrono::seconds(0));
  Application::SetPaused(true);
  Application::SetPaused(false);
  EXPECT_EQ(answers, (std::vector<R>{R::OffLine, R::OffLine, R::Success}));
  EXPECT_EQ(v->WaitingCount(), 0u);
}

TEST_F(TimeValidatorTest, BackgroundStopsTheValidationAndReturnStartsANewOne) {
  auto v = Create();
  v->TimeValidation(Record());
  EXPECT_EQ(Requests(kFirst), 1);
  Application::SetPaused(true);
  EXPECT_EQ(v->State(), TimeValidateState::Requesting);
  EXPECT_EQ(v->WaitingCount(), 1u);

  // The stopped validation starts no further attempt, though its request's watcher runs on.
  Run(3001);
  Run(3001);
  EXPECT_EQ(Requests(kFirst), 1);
  EXPECT_EQ(Requests(kSecond), 1);
  EXPECT_TRUE(answers.empty());

  Answer(kFirst, std::chrono::seconds(0));
  Application::SetPaused(false);
  EXPECT_EQ(Requests(kFirst), 2);
  EXPECT_EQ(answers, std::vector<R>{R::Success});
}

TEST_F(TimeValidatorTest, OldRequestFinishingFirstAnswersTheCallers) {
  auto v = Create();
  v->TimeValidation(Record());
  Run(1000);
  Application::SetPaused(true);
  Application::SetPaused(false);  // a new validation, also waiting on a silent first server
  EXPECT_EQ(Requests(kFirst), 2);

  // The old request's limit started earlier: it moves to the second server first, which
  // answers.
  Answer(kSecond, std::chrono::seconds(0));
  Run(2001);
  EXPECT_EQ(Requests(kSecond), 1);
  EXPECT_EQ(answers, std::vector<R>{R::Success});
  EXPECT_EQ(v->State(), TimeValidateState::Succeeded);
  Run(1000);  // the new validation succeeds as well; nobody is left to answer
  EXPECT_EQ(Requests(kSecond), 2);
  EXPECT_EQ(answers.size(), 1u);
}

TEST_F(TimeValidatorTest, DestroyedValidatorLeavesHandlesHarmless) {
  auto v = Create();
  auto handle = v->TimeValidation(Record());
  Object::DestroyImmediate(v->gameObject());
  handle->Remove();
  Run(200000);
  EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace tl
