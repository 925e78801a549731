// The SNTP client against crafted responders on loopback, with a fake tick counter so that no
// test waits for a time limit in real time.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

#include "NtpTestSupport.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/net/NetResolver.h"
#include "timecheck/NtpRequest.h"

namespace tl {
namespace {

using test::Bytes;
using test::CraftedResponder;
using test::Reply;
using test::Script;

// An empty component, needed only because the request runs its watcher as a coroutine on some
// owner.
struct Host : MonoBehaviour {};

// Counts both callbacks separately, so a test can tell a missing report from a doubled one. Each
// accepted start that isn't stopped is expected to end in exactly one call.
struct Outcome {
  int successes = 0;
  int failures = 0;
  DateTime time;
  int calls() const { return successes + failures; }
};

// Two kinds of time meet here. The watcher runs in engine frames and measures its limits with the
// fake clock, while the workers and responders run on real threads. Tests therefore poll with
// short real sleeps for network events and move the fake clock by hand to make a limit pass.
class NtpRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::StartSharedReceiver();
    Engine::Reset();
    host = GameObject::Create("ntp")->AddComponent<Host>();
  }
  void TearDown() override { Engine::Reset(); }

  // The callbacks write into the fixture's outcome, so a test that starts several requests has to
  // reset it between them. The returned handle is false when the start was refused.
  TaskHandle Start(NtpRequest& request, int timeout = 3000) {
    return request.GetNetworkTime(
        *host,
        [this](DateTime t) {
          ++outcome.successes;
          outcome.time = t;
        },
        [this] { ++outcome.failures; }, timeout);
  }
  void Frame() { Engine::Instance().Step(1.0 / 60); }
  // Steps frames (with the fake clock standing still) until `done` holds or ~3 s pass.
  template <class Pred>
  bool FramesUntil(Pred done) {
    for (int i = 0; i < 3000; ++i) {
      if (done()) return true;
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Checks once more, because the last frame may have been the one that fulfilled the condition.
    return done();
  }
  // Lets a worker handle what has arrived; the fake clock does not move, so no limit passes.
  void Settle() {
    for (int i = 0; i < 30; ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  test::FakeClock clock;
  // Declared after the clock, so the override is removed before the clock it points to is
  // destroyed.
  NetOverride<NetClock> useClock{clock};
  Ref<Host> host;
  Outcome outcome;
};

// The replies are captured by value and built anew for each request, because a valid reply has to
// echo that request's transmit timestamp.
Script Answer(std::vector<Reply> replies) {
  return [replies](std::span<const std::uint8_t> req) {
    std::vector<Bytes> out;
    for (const Reply& r : replies) out.push_back(r.Build(req));
    return out;
  };
}

// Replaces the fraction that At derives from milliseconds with a raw one, which allows values
// between two milliseconds.
Reply WithFraction(DateTime whole, std::uint32_t fraction) {
  Reply r = Reply::At(whole);
  r.fraction = fraction;
  return r;
}

TEST_F(NtpRequestTest, DecodesTheTransmitTimestamp) {
  const DateTime noon = DateTime::FromUtc(2023, 9, 21, 12);
  struct Case {
    std::uint32_t fraction;
    const char* expected;
  };
  // The fraction counts in units of 1/2^32 s and is cut down to milliseconds. 0x00418937 is
  // 4294967; times 1000 that is 4294967000, just below 2^32, so it gives 0 ms. One unit more gives
  // 4294968000, which passes 2^32 and yields 1 ms.
  const Case cases[] = {
      {0x80000000u, "2023-09-21T12:00:00.500Z"},
      {0xFFFFFFFFu, "2023-09-21T12:00:00.999Z"},
      {0, "2023-09-21T12:00:00.000Z"},
      {0x00418937u, "2023-09-21T12:00:00.000Z"},  // just under 1 ms
      {0x00418938u, "2023-09-21T12:00:00.001Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    outcome = {};
    CraftedResponder server(Answer({WithFraction(noon, c.fraction)}));
    NtpRequest request;
    request.NTP_SERVER = {server.Entry(), server.Entry()};
    ASSERT_TRUE(Start(request));
    ASSERT_TRUE(FramesUntil([&] { return outcome.calls() > 0; }));
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.time.ToString(), c.expected);
    EXPECT_EQ(request.NtpDateTime(), outcome.time);
    EXPECT_FALSE(request.ThreadRunning());

    const Bytes req = server.LastRequest();
    ASSERT_EQ(req.size(), 48u);
    // 0x1B is 00 011 011 in binary: leap 0, version 3, mode 3 (client). The rest is zero up to
    // byte 40, where the transmit timestamp starts. That one must be filled in, since the reply is
    // matched to the request by its echo.
    EXPECT_EQ(req[0], 0x1B);
    EXPECT_TRUE(std::all_of(req.begin() + 1, req.begin() + 40, [](auto b) { return b == 0; }));
    EXPECT_FALSE(std::all_of(req.begin() + 40, req.end(), [](auto b) { return b == 0; }));
  }
}

TEST_F(NtpRequestTest, SecondsWithTheTopBitClearBelongToTheNextEra) {
  // The 32-bit seconds field wraps on 2036-02-07 06:28:16 UTC.
  struct Case {
    std::uint32_t seconds, fraction;
    const char* expected;
  };
  // With the top bit set, the seconds count from 1900, so 0x80000000 falls in 1968. With it clear,
  // 2^32 seconds are added, so 0 falls in 2036. The 2040 case takes its seconds from a conversion
  // that keeps only the low 32 bits, as a real server's field would.
  const Case cases[] = {
      {0x80000000u, 0, "1968-01-20T03:14:08.000Z"},
      {0xFFFFFFFFu, 0xFFFFFFFFu, "2036-02-07T06:28:15.999Z"},
      {0x00000000u, 0x80000000u, "2036-02-07T06:28:16.500Z"},
      {0x00000001u, 0, "2036-02-07T06:28:17.000Z"},
      {Reply::At(DateTime::FromUtc(2040, 1, 1)).seconds, 0, "2040-01-01T00:00:00.000Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    outcome = {};
    Reply r;
    r.seconds = c.seconds;
    r.fraction = c.fraction;
    CraftedResponder server(Answer({r}));
    NtpRequest request;
    request.NTP_SERVER = {server.Entry(), server.Entry()};
    ASSERT_TRUE(Start(request));
    ASSERT_TRUE(FramesUntil([&] { return outcome.calls() > 0; }));
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.time.ToString(), c.expected);
  }
}

TEST_F(NtpRequestTest, ReplyWithExtraBytesIsAccepted) {
  // The 600 ms also check the rounding: the test reply's fraction is raised by one unit, so that
  // cutting it down gives 600 and not 599.
  Reply r = Reply::At(DateTime::FromUtc(2030, 1, 2, 3, 4, 5, 600));
  // The 48-byte header is followed by 20 further bytes, which the client has to tolerate.
  r.size = 68;
  CraftedResponder server(Answer({r}));
  NtpRequest request;
  request.NTP_SERVER = {server.Entry(), server.Entry()};
  Start(request);
  ASSERT_TRUE(FramesUntil([&] { return outcome.calls() > 0; }));
  EXPECT_EQ(outcome.time.ToString(), "2030-01-02T03:04:05.600Z");
}

// One way to make a valid reply unacceptable. Each case changes a single property, so a failure
// points to the check that is missing.
struct BadReply {
  const char* name;
  std::function<void(Reply&)> spoil;
};

// Faults that make the client skip the packet and go on listening. A kiss-o'-death is not listed,
// because it ends the exchange with that server; the tests that need it add it themselves.
const std::vector<BadReply>& BadReplies() {
  static const std::vector<BadReply> cases = {
      {"wrong origin", [](Reply& r) { r.echoOrigin = false; }},
      {"client mode", [](Reply& r) { r.mode = 3; }},
      {"broadcast mode", [](Reply& r) { r.mode = 5; }},
      {"unsynchronised", [](Reply& r) { r.leap = 3; }},
      {"stratum 16", [](Reply& r) { r.stratum = 16; }},
      {"zero transmit", [](Reply& r) { r.seconds = r.fraction = 0; }},
      {"short packet", [](Reply& r) { r.size = 47; }},
  };
  return cases;
}

TEST_F(NtpRequestTest, BadReplyIsIgnoredAndTheWorkerKeepsWaiting) {
  const DateTime bogus = DateTime::FromUtc(2001, 1, 1);
  const DateTime good = DateTime::FromUtc(2023, 9, 21, 12, 0, 0, 250);
  for (const BadReply& c : BadReplies()) {
    SCOPED_TRACE(c.name);
    outcome = {};
    Reply bad = Reply::At(bogus);
    c.spoil(bad);
    // Both packets answer the same request, the spoiled one first. The worker has to skip it and
    // take the second without asking again, which the request count of 1 confirms. The bogus date
    // would show if the wrong one were used.
    CraftedResponder server(Answer({bad, Reply::At(good)}));
    NtpRequest request;
    request.NTP_SERVER = {server.Entry(), server.Entry()};
    Start(request);
    ASSERT_TRUE(FramesUntil([&] { return outcome.calls() > 0; }));
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.time, good);
    // The responder counts a request after sending its answers, so the count may trail the
    // outcome by a moment.
    ASSERT_TRUE(FramesUntil([&] { return server.Requests() >= 1; }));
    EXPECT_EQ(server.Requests(), 1);
  }
}

TEST_F(NtpRequestTest, BadRepliesFallThroughToTheSecondServerThenToFailure) {
  std::vector<BadReply> cases = BadReplies();
  cases.push_back({"kiss-o'-death", [](Reply& r) {
                     r.leap = 3;
                     r.stratum = 0;
                   }});
  for (const BadReply& c : cases) {
    SCOPED_TRACE(c.name);
    outcome = {};
    Reply bad = Reply::At(DateTime::FromUtc(2001, 1, 1));
    c.spoil(bad);
    CraftedResponder first(Answer({bad})), second(Answer({bad}));
    NtpRequest request;
    request.NTP_SERVER = {first.Entry(), second.Entry()};
    Start(request, 3000);
    ASSERT_TRUE(FramesUntil([&] { return first.Requests() == 1; }));
    // Gives the client time to see the bad reply. After that there must be no callback and no
    // request to the second server: a bad reply neither fails the request nor shortens the wait.
    Settle();
    EXPECT_EQ(outcome.calls(), 0);
    EXPECT_EQ(second.Requests(), 0);

    // One millisecond past the 3000 ms limit. A single frame is then enough for the watcher to
    // give up on the first server and turn to the second.
    clock.Advance(3001);
    Frame();
    EXPECT_EQ(request.RetryCount(), 1);
    ASSERT_TRUE(FramesUntil([&] { return second.Requests() == 1; }));
    Settle();
    EXPECT_EQ(outcome.calls(), 0);

    // The second server's limit passes as well. There is no third server, so this frame reports
    // the failure, and the stored time stays at its "no time" value.
    clock.Advance(3001);
    Frame();
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_EQ(request.NtpDateTime(), DateTime::MinValue());
    EXPECT_FALSE(request.ThreadRunning());
  }
}

// After leap 3 with stratum 0, even a good packet from the same server is disregarded. The client
// doesn't hurry to the next server either: it waits for the limit, and the result then carries the
// second server's date.
TEST_F(NtpRequestTest, KissOfDeathAbandonsThatServerEvenIfAGoodReplyFollows) {
  Reply kod = Reply::At(DateTime::FromUtc(2001, 1, 1));
  kod.leap = 3;
  kod.stratum = 0;
  const DateTime fromFirst = DateTime::FromUtc(2023, 1, 1);
  const DateTime fromSecond = DateTime::FromUtc(2024, 1, 1);
  CraftedResponder first(Answer({kod, Reply::At(fromFirst)}));
  CraftedResponder second(Answer({Reply::At(fromSecond)}));
  NtpRequest request;
  request.NTP_SERVER = {first.Entry(), second.Entry()};
  Start(request);
  ASSERT_TRUE(FramesUntil([&] { return first.Requests() == 1; }));
  Settle();
  EXPECT_EQ(outcome.calls(), 0);
  clock.Advance(3001);
  ASSERT_TRUE(FramesUntil([&] { return outcome.calls() > 0; }));
  EXPECT_EQ(outcome.successes, 1);
  EXPECT_EQ(outcome.time, fromSecond);
}

TEST_F(NtpRequestTest, SilentServersFailOnlyAfterBothLimits) {
  CraftedResponder first, second;  // never answer
  NtpRequest request;
  request.NTP_SERVER = {first.Entry(), second.Entry()};
  // Taken after the responders have opened their sockets, so any difference later comes from the
  // request's own workers.
  const int before = test::OpenDescriptors();
  Start(request, 1000);
  ASSERT_TRUE(FramesUntil([&] { return first.Requests() == 1; }));

  clock.Advance(1000);  // exactly the limit: not exceeded yet
  Frame();
  EXPECT_EQ(request.RetryCount(), 0);
  clock.Advance(1);
  Frame();
  EXPECT_EQ(request.RetryCount(), 1);
  EXPECT_TRUE(request.ThreadRunning());
  ASSERT_TRUE(FramesUntil([&] { return second.Requests() == 1; }));

  clock.Advance(1000);  // the second server has a fresh limit
  Frame();
  EXPECT_EQ(outcome.calls(), 0);
  clock.Advance(1);
  Frame();
  EXPECT_EQ(outcome.failures, 1);
  EXPECT_EQ(outcome.successes, 0);
  EXPECT_FALSE(request.ThreadRunning());
  EXPECT_EQ(test::OpenDescriptors(), before);  // both workers' sockets are closed
  // Further frames must not report the same failure a second time.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(outcome.calls(), 1);
}

TEST_F(NtpRequestTest, TickCounterWrapIsHarmless) {
  // 256 ms before the 32-bit counter wraps. After the next advance it reads 500, and 500 -
  // 0xFFFFFF00 in unsigned arithmetic is 756, still within the limit. Another 300 ms makes 1056,
  // which exceeds it.
  clock.SetTick(0xFFFFFF00u);
  CraftedResponder first, second;
  NtpRequest request;
  request.NTP_SERVER = {first.Entry(), second.Entry()};
  Start(request, 1000);
  clock.Advance(0x100 + 500);  // wrapped, 756 ms elapsed
  Frame();
  EXPECT_EQ(request.RetryCount(), 0);
  clock.Advance(300);
  Frame();
  EXPECT_EQ(request.RetryCount(), 1);
}

TEST_F(NtpRequestTest, UnusableServerEntriesEndInTheTimeLimit) {
  // Two ports out of range and two malformed entries. None is reported early: each uses up its
  // full limit like a silent server, so failure comes only after the second 101 ms step.
  for (const char* entry : {"127.0.0.1:0", "127.0.0.1:99999", "", "a:b:c"}) {
    SCOPED_TRACE(entry);
    outcome = {};
    NtpRequest request;
    request.NTP_SERVER = {entry, entry};
    Start(request, 100);
    Frame();
    EXPECT_EQ(outcome.calls(), 0);
    clock.Advance(101);
    Frame();
    clock.Advance(101);
    Frame();
    EXPECT_EQ(outcome.failures, 1);
  }
}

TEST_F(NtpRequestTest, SecondStartWhileRunningIsRefusedAndChangesNothing) {
  CraftedResponder first, second;
  NtpRequest request;
  request.NTP_SERVER = {first.Entry(), second.Entry()};
  ASSERT_TRUE(Start(request, 1000));
  // Moves on to the second server first, so that a refused start which wrongly reset the state
  // would show as a retry count of 0.
  clock.Advance(1001);
  Frame();
  ASSERT_EQ(request.RetryCount(), 1);
  EXPECT_FALSE(Start(request, 50000));
  EXPECT_EQ(request.Timeout(), 1000);
  EXPECT_EQ(request.RetryCount(), 1);
  // The limit from the first start still applies: 1001 ms are enough, where the refused 50000
  // would not have been reached. One failure is reported, since the refused start calls nothing.
  clock.Advance(1001);
  Frame();
  EXPECT_EQ(outcome.failures, 1);

  // Idle again: it can be started anew. The answer is held back until the reset to "no time
  // yet" has been seen, so a fast worker cannot store it first.
  std::atomic<bool> release{false};
  Script answer = Answer({Reply::At(DateTime::FromUtc(2025, 5, 5))});
  first.SetScript([&release, answer](std::span<const std::uint8_t> req) {
    // Waits at most about 5 s, so the responder's thread can still be joined if the test ends
    // before releasing it.
    for (int i = 0; i < 5000 && !release.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return answer(req);
  });
  ASSERT_TRUE(Start(request, 1000));
  EXPECT_EQ(request.NtpDateTime(), DateTime::MinValue());
  release = true;
  ASSERT_TRUE(FramesUntil([&] { return outcome.successes == 1; }));
  EXPECT_EQ(outcome.time, DateTime::FromUtc(2025, 5, 5));
}

TEST_F(NtpRequestTest, StoppedWatcherCallsNothingAndReleasesTheWorker) {
  CraftedResponder silent;
  NtpRequest request;
  request.NTP_SERVER = {silent.Entry(), silent.Entry()};
  const int before = test::OpenDescriptors();
  // Stopping the coroutine also ends the worker before the call returns. A thousand rounds make
  // even an occasional leaked socket visible in the descriptor count.
  for (int i = 0; i < 1000; ++i) {
    const TaskHandle h = Start(request);
    ASSERT_TRUE(h);
    host->StopCoroutine(h);
    ASSERT_FALSE(request.ThreadRunning());
  }
  EXPECT_EQ(test::OpenDescriptors(), before);
  // Far beyond both limits, to show that no watcher is left that could still report a failure.
  clock.Advance(10000);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(outcome.calls(), 0);
  EXPECT_EQ(request.NtpDateTime(), DateTime::MinValue());
}

// Sockets whose receive hands over a good reply only once the socket is shut down, which is
// how the worker is told to stop: the answer lands exactly while the watcher is being stopped.
class ReplyOnStopSockets : public NetSockets {
 public:
  // Set once the worker is inside its receive. The test waits for it so that the stop arrives
  // there and not before the request was sent.
  std::atomic<bool> receiving{false};
  std::atomic<bool> replied{false};

  std::unique_ptr<UdpSocket> OpenUdp(int*) override { return std::make_unique<Socket>(*this); }

 private:
  class Socket : public UdpSocket {
   public:
    explicit Socket(ReplyOnStopSockets& net) : net_(net) {}
    bool Bind(const NetAddress&) override { return true; }
    bool Connect(const NetAddress&) override { return true; }
    bool Send(std::span<const std::uint8_t> data) override {
      // Kept so that the late reply echoes the right timestamp. Otherwise it would be rejected as
      // a bad reply and the test would pass for the wrong reason.
      request_.assign(data.begin(), data.end());
      return true;
    }
    bool SendTo(std::span<const std::uint8_t> data, const NetAddress&) override {
      return Send(data);
    }
    // Ignores the wake event and returns a valid packet even though it was shut down, so only the
    // client's own check can keep the time from being stored.
    NetReceiveResult Receive(std::span<std::uint8_t> buffer, const NetWakeEvent*, int) override {
      net_.receiving = true;
      while (!shut_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const Bytes b = Reply::At(DateTime::FromUtc(2023, 9, 21, 12)).Build(request_);
      std::copy(b.begin(), b.end(), buffer.begin());
      net_.replied = true;
      NetReceiveResult r;
      r.status = NetReceiveStatus::Received;
      r.size = b.size();
      return r;
    }
    void Shutdown() override { shut_ = true; }
    NetAddress LocalAddress() const override { return NetAddress::Loopback(9); }
    int LastError() const override { return 0; }

   private:
    ReplyOnStopSockets& net_;
    Bytes request_;
    // Atomic because the stop comes from the main thread while the worker is polling in Receive.
    std::atomic<bool> shut_{false};
  };
};

TEST_F(NtpRequestTest, ReplyArrivingWhileTheWatcherIsStoppedIsNotStored) {
  ReplyOnStopSockets net;
  NetOverride<NetSockets> useSockets(net);
  NtpRequest request;
  // Nothing is sent to these ports, because the overriding sockets don't touch the network.
  // Numeric entries also keep name lookup out of the test.
  request.NTP_SERVER = {"127.0.0.1:1", "127.0.0.1:2"};
  const TaskHandle h = Start(request);
  ASSERT_TRUE(h);
  ASSERT_TRUE(FramesUntil([&] { return net.receiving.load(); }));
  host->StopCoroutine(h);
  EXPECT_TRUE(net.replied);  // the worker was joined after it had the reply in hand
  EXPECT_FALSE(request.ThreadRunning());
  EXPECT_EQ(request.NtpDateTime(), DateTime::MinValue());
  Settle();
  EXPECT_EQ(outcome.calls(), 0);
}

// A resolver whose lookups hang until the test lets them go (or 10 s pass, which only a
// stalled main thread lets happen).
class HangingResolver : public NetResolver {
 public:
  // Waits until the last lookup has left, because abandoned workers may still be using the mutex
  // and the condition variable.
  ~HangingResolver() override {
    Release();
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return active_ == 0; });
  }
  // started_ counts lookups ever begun and lets a test wait for one; active_ counts those still
  // inside and lets the destructor wait for them. The result is a loopback address, so a released
  // lookup contacts no outside server.
  std::vector<NetAddress> Resolve(const std::string&, std::uint16_t port, std::string*) override {
    std::unique_lock lock(mutex_);
    ++active_;
    ++started_;
    cv_.notify_all();
    // The wait gives up the lock, so Started and Release can be called while lookups hang.
    if (!cv_.wait_for(lock, std::chrono::seconds(10), [&] { return released_; })) {
      expired_ = true;
    }
    --active_;
    cv_.notify_all();
    return {NetAddress::Loopback(port)};
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }
  int Started() {
    std::lock_guard lock(mutex_);
    return started_;
  }
  bool Expired() {
    std::lock_guard lock(mutex_);
    return expired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int active_ = 0, started_ = 0;
  bool released_ = false, expired_ = false;
};

TEST_F(NtpRequestTest, WorkerStuckInNameLookupDoesNotHoldUpTheMainThread) {
  HangingResolver resolver;
  NetOverride<NetResolver> useResolver(resolver);
  const int before = test::OpenDescriptors();
  NtpRequest request;
  // Names under .invalid are reserved and not numeric, so each worker has to go through the
  // resolver.
  request.NTP_SERVER = {"first.invalid", "second.invalid"};
  Start(request, 100);
  ASSERT_TRUE(FramesUntil([&] { return resolver.Started() == 1; }));
  clock.Advance(101);
  Frame();  // stops the first worker while its lookup hangs
  EXPECT_EQ(request.RetryCount(), 1);
  // The second worker starts its own lookup while the first still hangs, so one stuck name doesn't
  // block the next server.
  ASSERT_TRUE(FramesUntil([&] { return resolver.Started() == 2; }));
  clock.Advance(101);
  Frame();
  EXPECT_EQ(outcome.failures, 1);
  EXPECT_FALSE(request.ThreadRunning());
  // No lookup reached its 10 s, so the main thread passed both limits and reported the failure
  // without waiting for the stuck workers.
  EXPECT_FALSE(resolver.Expired());
  // The abandoned lookups finish on their own and release what they hold.
  resolver.Release();
  EXPECT_TRUE(FramesUntil([&] { return test::OpenDescriptors() == before; }));
}

// A server given by name is looked up, connected to and asked by the worker itself (a numeric
// one is asked before the worker starts): both paths get the answer, and a silent named server
// is stopped at its limit with nothing left open.
TEST_F(NtpRequestTest, ServerGivenByNameIsAskedByTheWorker) {
  const DateTime when = DateTime::FromUtc(2024, 2, 29, 23, 59, 59);
  CraftedResponder server(Answer({Reply::At(when)}));
  CraftedResponder silent;
  const std::string byName = "localhost:" + std::to_string(server.Port());
  const std::string silentByName = "localhost:" + std::to_string(silent.Port());
  const int before = test::OpenDescriptors();
  NtpRequest request;
  // The silent server comes first, so a single run covers both stopping a worker that is waiting
  // on a named server and getting an answer from one.
  request.NTP_SERVER = {silentByName, byName};
  ASSERT_TRUE(Start(request, 1000));
  ASSERT_TRUE(FramesUntil([&] { return silent.Requests() == 1; }));
  clock.Advance(1001);
  Frame();
  EXPECT_EQ(request.RetryCount(), 1);
  ASSERT_TRUE(FramesUntil([&] { return outcome.calls() > 0; }));
  EXPECT_EQ(outcome.successes, 1);
  EXPECT_EQ(outcome.time, when);
  // The responder counts a request after sending its answer, so the count may trail the outcome.
  ASSERT_TRUE(FramesUntil([&] { return server.Requests() >= 1; }));
  EXPECT_EQ(server.Requests(), 1);
  EXPECT_TRUE(FramesUntil([&] { return test::OpenDescriptors() == before; }));
}

TEST_F(NtpRequestTest, DestroyingTheOwnerOrTheRequestMidwayIsSafe) {
  CraftedResponder silent;
  const int before = test::OpenDescriptors();
  {
    NtpRequest request;
    request.NTP_SERVER = {silent.Entry(), silent.Entry()};
    Start(request);
    // Destroying the owner ends its coroutine, which has to stop the worker as well, while the
    // request object still exists.
    Object::DestroyImmediate(host->gameObject());
    EXPECT_FALSE(request.ThreadRunning());
  }
  // Start uses the fixture's host, and the old one was just destroyed.
  host = GameObject::Create("again")->AddComponent<Host>();
  {
    // The request object goes away; its watcher carries on and still reports.
    auto request = std::make_unique<NtpRequest>();
    request->NTP_SERVER = {silent.Entry(), silent.Entry()};
    Start(*request, 10);
    // The watcher can't rely on the request object from here on. Passing the 10 ms limit twice
    // takes it through both servers to its failure report.
    request.reset();
    clock.Advance(11);
    Frame();
    clock.Advance(11);
    Frame();
    EXPECT_EQ(outcome.failures, 1);
  }
  EXPECT_EQ(test::OpenDescriptors(), before);
}

TEST_F(NtpRequestTest, InactiveOwnerGetsNoTaskAndTheRequestStaysIdle) {
  CraftedResponder silent;
  NtpRequest request;
  request.NTP_SERVER = {silent.Entry(), silent.Entry()};
  LogCapture log;
  host->gameObject()->SetActive(false);
  // An inactive object can't run coroutines, so no task is handed out. The request must not count
  // as running after that, or the start after reactivation would be refused.
  EXPECT_FALSE(Start(request));
  EXPECT_FALSE(request.ThreadRunning());
  host->gameObject()->SetActive(true);
  EXPECT_TRUE(Start(request));
}

}  // namespace
}  // namespace tl
