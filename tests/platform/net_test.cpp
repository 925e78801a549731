#include <dirent.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net/DateTime.h"
#include "platform/net/NetAddress.h"
#include "platform/net/NetClock.h"
#include "platform/net/NetReachability.h"
#include "platform/net/NetResolver.h"
#include "platform/net/NetSockets.h"
#include "platform/net/NetThreads.h"
#include "platform/net/NetWakeEvent.h"

namespace tl {
namespace {

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

std::unique_ptr<UdpSocket> BoundLoopback() {
  auto s = NetSockets::Current().OpenUdp();
  EXPECT_TRUE(s && s->Bind(NetAddress::Loopback(0)));
  return s;
}

TEST(DateTimeTest, CivilFieldsRoundTripThroughText) {
  EXPECT_EQ(DateTime::FromUtc(1970, 1, 1).UnixMilliseconds(), 0);
  EXPECT_EQ(DateTime::FromUtc(2023, 9, 21, 12, 0, 0, 500).ToString(), "2023-09-21T12:00:00.500Z");
  EXPECT_EQ(DateTime::FromUtc(1900, 1, 1).UnixMilliseconds(), -2208988800000LL);
  EXPECT_EQ(DateTime::FromUtc(1900, 1, 1).ToString(), "1900-01-01T00:00:00.000Z");
  EXPECT_EQ(DateTime::MinValue().ToString(), "0001-01-01T00:00:00.000Z");
  EXPECT_EQ(DateTime::MaxValue().ToString(), "9999-12-31T23:59:59.999Z");
  EXPECT_EQ(DateTime::FromUtc(2024, 2, 29, 23, 59, 59, 999).ToString(), "2024-02-29T23:59:59.999Z");
  EXPECT_EQ(DateTime(), DateTime::MinValue());
  EXPECT_THROW(DateTime::FromUtc(2023, 2, 29), std::out_of_range);
  EXPECT_THROW(DateTime::FromUtc(2023, 13, 1), std::out_of_range);
  EXPECT_THROW(DateTime::FromUtc(0, 1, 1), std::out_of_range);
  const DateTime a = DateTime::FromUtc(2023, 9, 21, 12);
  EXPECT_EQ((a + std::chrono::minutes(5)) - a, std::chrono::minutes(5));
  EXPECT_LT(a - std::chrono::seconds(1), a);
  EXPECT_EQ(DateTime::MinValue() - std::chrono::hours(1), DateTime::MinValue());
}

TEST(NetAddressTest, ParsesServerEntries) {
  struct Case {
    const char* entry;
    bool ok;
    const char* host;
    std::uint16_t port;
  };
  const Case cases[] = {
      {"0.pool.example", true, "0.pool.example", 123},
      {"127.0.0.1:40123", true, "127.0.0.1", 40123},
      {"host:1", true, "host", 1},
      {"host:65535", true, "host", 65535},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:", false, "", 0},
      {"host:12x", false, "", 0},
      {":123", false, "", 0},
      {"", false, "", 0},
      {"a:b:123", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const auto hp = NetHostPort::Parse(c.entry, 123);
    ASSERT_EQ(hp.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(hp->host, c.host);
      EXPECT_EQ(hp->port, c.port);
    }
  }
  EXPECT_EQ(NetAddress::Parse("127.0.0.1:5")->ToString(), "127.0.0.1:5");
  EXPECT_FALSE(NetAddress::Parse("localhost:5").has_value());
  EXPECT_FALSE(NetAddress::Parse("1.2.3:5").has_value());
}

TEST(NetResolverTest, ResolvesLoopbackNamesAndReportsFailures) {
  auto local = NetResolver::Current().Resolve("localhost", 99);
  ASSERT_FALSE(local.empty());
  EXPECT_EQ(local.front(), NetAddress::Loopback(99));
  EXPECT_EQ(NetResolver::Current().Resolve("127.0.0.1", 7).front(), NetAddress::Loopback(7));
  std::string error;
  EXPECT_TRUE(NetResolver::Current().Resolve("", 1, &error).empty());
  EXPECT_FALSE(error.empty());
}

TEST(UdpSocketTest, ConnectedSocketExchangesWithItsPeerOnly) {
  auto server = BoundLoopback();
  auto stranger = BoundLoopback();
  auto client = NetSockets::Current().OpenUdp();
  ASSERT_TRUE(client->Connect(server->LocalAddress()));
  const std::array<std::uint8_t, 3> hello{1, 2, 3};
  ASSERT_TRUE(client->Send(hello));

  std::array<std::uint8_t, 16> buf{};
  auto r = server->Receive(buf, nullptr, 2000);
  ASSERT_EQ(r.status, NetReceiveStatus::Received);
  EXPECT_EQ(r.size, 3u);
  EXPECT_EQ(r.from, client->LocalAddress());

  // A datagram from another port is dropped by the connected client; the peer's arrives.
  const std::array<std::uint8_t, 1> bad{9}, good{7};
  ASSERT_TRUE(stranger->SendTo(bad, client->LocalAddress()));
  ASSERT_TRUE(server->SendTo(good, r.from));
  r = client->Receive(buf, nullptr, 2000);
  ASSERT_EQ(r.status, NetReceiveStatus::Received);
  EXPECT_EQ(r.size, 1u);
  EXPECT_EQ(buf[0], 7);
  EXPECT_EQ(client->Receive(buf, nullptr, 0).status, NetReceiveStatus::TimedOut);
}

TEST(UdpSocketTest, DatagramLongerThanBufferIsCut) {
  auto server = BoundLoopback();
  auto client = BoundLoopback();
  std::array<std::uint8_t, 100> big{};
  big[0] = 42;
  ASSERT_TRUE(client->SendTo(big, server->LocalAddress()));
  std::array<std::uint8_t, 10> small{};
  auto r = server->Receive(small, nullptr, 2000);
  ASSERT_EQ(r.status, NetReceiveStatus::Received);
  EXPECT_EQ(r.size, 10u);
  EXPECT_EQ(small[0], 42);
}

TEST(UdpSocketTest, RefusedPortReportsFailure) {
  // Bind then free a port so nothing listens on it; the kernel answers with port unreachable.
  NetAddress dead;
  {
    auto s = BoundLoopback();
    dead = s->LocalAddress();
  }
  auto client = NetSockets::Current().OpenUdp();
  ASSERT_TRUE(client->Connect(dead));
  const std::array<std::uint8_t, 1> one{1};
  ASSERT_TRUE(client->Send(one));
  std::array<std::uint8_t, 4> buf{};
  const auto r = client->Receive(buf, nullptr, 2000);
  EXPECT_EQ(r.status, NetReceiveStatus::Failed);
  EXPECT_EQ(r.error, ECONNREFUSED);
}

TEST(NetWakeEventTest, WakesABlockedReceiveFromAnotherThread) {
  auto socket = BoundLoopback();
  NetWakeEvent wake;
  NetReceiveResult result;
  auto worker = NetThreads::Current().Start([&] {
    std::array<std::uint8_t, 48> buf{};
    result = socket->Receive(buf, &wake);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  wake.Signal();
  worker->Join();
  worker->Join();
  EXPECT_EQ(result.status, NetReceiveStatus::Woken);
  // Once signalled the event stays signalled.
  std::array<std::uint8_t, 4> buf{};
  EXPECT_EQ(socket->Receive(buf, &wake, 1000).status, NetReceiveStatus::Woken);
}

// Shutdown from another thread ends a receive blocked without a wake event or a limit, on a
// socket connected or not, and every later one; later sends fail.
TEST(UdpSocketTest, ShutdownEndsABlockedReceiveAndEveryLaterOne) {
  for (const bool connected : {false, true}) {
    SCOPED_TRACE(connected ? "connected" : "bound only");
    auto peer = BoundLoopback();
    auto socket = BoundLoopback();
    if (connected) {
      ASSERT_TRUE(socket->Connect(peer->LocalAddress()));
    }
    NetReceiveResult result;
    std::atomic<bool> entered{false};
    auto worker = NetThreads::Current().Start([&] {
      std::array<std::uint8_t, 48> buf{};
      entered = true;
      result = socket->Receive(buf, nullptr);
    });
    while (!entered) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    socket->Shutdown();
    worker->Join();
    EXPECT_EQ(result.status, NetReceiveStatus::Woken);
    std::array<std::uint8_t, 4> buf{};
    EXPECT_EQ(socket->Receive(buf, nullptr).status, NetReceiveStatus::Woken);
    NetWakeEvent unsignalled;
    EXPECT_EQ(socket->Receive(buf, &unsignalled, 1000).status, NetReceiveStatus::Woken);
    const std::array<std::uint8_t, 4> data{1, 2, 3, 4};
    EXPECT_FALSE(socket->SendTo(data, peer->LocalAddress()));
  }
}

// A sink that records what the receiving thread hands it and can hold that thread inside a
// call until the test lets it go.
class RecordingSink : public NetDatagramSink {
 public:
  explicit RecordingSink(int wanted = 1000) : wanted_(wanted) {}
  bool OnDatagram(const NetReceiveResult& r, std::span<const std::uint8_t> data) override {
    std::unique_lock lock(mutex_);
    if (ended_) lateCalls_++;
    results_.push_back(r);
    payloads_.emplace_back(data.begin(), data.end());
    onCaller_ = onCaller_ || std::this_thread::get_id() == caller_;
    inside_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !hold_; });
    inside_ = false;
    return static_cast<int>(results_.size()) < wanted_;
  }
  // Waits (up to 2 s) until `n` calls have been made.
  bool WaitFor(std::size_t n) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(2), [&] { return results_.size() >= n; });
  }
  void Hold(bool on) {
    std::lock_guard lock(mutex_);
    hold_ = on;
    cv_.notify_all();
  }
  bool Inside() {
    std::lock_guard lock(mutex_);
    return inside_;
  }
  // From now on any call is a fault.
  void End() {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  std::size_t Calls() {
    std::lock_guard lock(mutex_);
    return results_.size();
  }
  NetReceiveResult Result(std::size_t i) {
    std::lock_guard lock(mutex_);
    return results_.at(i);
  }
  std::vector<std::uint8_t> Payload(std::size_t i) {
    std::lock_guard lock(mutex_);
    return payloads_.at(i);
  }
  int LateCalls() {
    std::lock_guard lock(mutex_);
    return lateCalls_;
  }
  bool CalledOnCaller() {
    std::lock_guard lock(mutex_);
    return onCaller_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<NetReceiveResult> results_;
  std::vector<std::vector<std::uint8_t>> payloads_;
  const int wanted_;
  const std::thread::id caller_ = std::this_thread::get_id();
  bool hold_ = false, inside_ = false, ended_ = false, onCaller_ = false;
  int lateCalls_ = 0;
};

// The receiving thread hands each datagram to the sink, with its sender, until the sink has
// enough; a refused port reaches it as a failure, which ends the watch.
TEST(UdpSocketWatchTest, DatagramsReachTheSinkUntilItHasEnough) {
  auto socket = BoundLoopback();
  auto peer = BoundLoopback();
  RecordingSink sink(2);
  ASSERT_TRUE(socket->Watch(sink));
  EXPECT_FALSE(socket->Watch(sink));  // one watch at a time
  for (std::uint8_t i = 1; i <= 3; ++i) {
    const std::array<std::uint8_t, 2> data{i, 0xAB};
    ASSERT_TRUE(peer->SendTo(data, socket->LocalAddress()));
  }
  ASSERT_TRUE(sink.WaitFor(2));
  EXPECT_EQ(sink.Result(0).status, NetReceiveStatus::Received);
  EXPECT_EQ(sink.Result(0).from, peer->LocalAddress());
  EXPECT_EQ(sink.Payload(0), (std::vector<std::uint8_t>{1, 0xAB}));
  EXPECT_EQ(sink.Payload(1), (std::vector<std::uint8_t>{2, 0xAB}));
  EXPECT_FALSE(sink.CalledOnCaller());
  // The third datagram waits on the socket: the watch ended with the second.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(sink.Calls(), 2u);
  socket->Unwatch();
  std::array<std::uint8_t, 4> buf{};
  const auto third = socket->Receive(buf, nullptr, 2000);
  ASSERT_EQ(third.status, NetReceiveStatus::Received);
  EXPECT_EQ(buf[0], 3);

  // Watched again, now connected to a port nobody listens on.
  NetAddress dead;
  {
    auto s = BoundLoopback();
    dead = s->LocalAddress();
  }
  RecordingSink refused;
  ASSERT_TRUE(socket->Connect(dead));
  ASSERT_TRUE(socket->Watch(refused));
  const std::array<std::uint8_t, 1> one{1};
  ASSERT_TRUE(socket->Send(one));
  ASSERT_TRUE(refused.WaitFor(1));
  EXPECT_EQ(refused.Result(0).status, NetReceiveStatus::Failed);
  EXPECT_EQ(refused.Result(0).error, ECONNREFUSED);
  ASSERT_TRUE(socket->Send(one));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(refused.Calls(), 1u);
}

// Unwatch waits while the sink runs and nothing is handed over after it returns, also when
// the socket is shut down or destroyed while still watched.
TEST(UdpSocketWatchTest, UnwatchWaitsForTheSinkAndEndsEveryLaterCall) {
  auto socket = BoundLoopback();
  auto peer = BoundLoopback();
  RecordingSink sink;
  sink.Hold(true);
  ASSERT_TRUE(socket->Watch(sink));
  const std::array<std::uint8_t, 1> one{1};
  ASSERT_TRUE(peer->SendTo(one, socket->LocalAddress()));
  ASSERT_TRUE(sink.WaitFor(1));
  std::atomic<bool> unwatched{false};
  std::thread stopper([&] {
    socket->Unwatch();
    sink.End();
    unwatched = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_TRUE(sink.Inside());
  EXPECT_FALSE(unwatched.load());  // still inside the sink
  sink.Hold(false);
  stopper.join();
  EXPECT_TRUE(unwatched.load());
  ASSERT_TRUE(peer->SendTo(one, socket->LocalAddress()));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(sink.LateCalls(), 0);
  EXPECT_EQ(sink.Calls(), 1u);

  // Shut down while watched: the sink hears of it once.
  RecordingSink shut;
  auto other = BoundLoopback();
  ASSERT_TRUE(other->Watch(shut));
  other->Shutdown();
  ASSERT_TRUE(shut.WaitFor(1));
  EXPECT_EQ(shut.Result(0).status, NetReceiveStatus::Woken);
  // Destroyed while watched: the watch ends with the socket.
  RecordingSink dropped;
  auto doomed = BoundLoopback();
  const NetAddress doomedAddress = doomed->LocalAddress();
  ASSERT_TRUE(doomed->Watch(dropped));
  doomed.reset();
  dropped.End();
  ASSERT_TRUE(peer->SendTo(one, doomedAddress));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(dropped.Calls(), 0u);
}

// Watches end while their datagrams are arriving, and the next socket (usually given the same
// descriptor number, and the ended watch's slot) is watched at once: no datagram reaches an
// ended watch or another socket's sink, each socket's own datagram reaches its sink, and no
// descriptor is left.
TEST(UdpSocketWatchTest, EndedWatchesNeverReceiveWhatArrivesForTheirSuccessors) {
  auto peer = BoundLoopback();
  {
    auto warm = BoundLoopback();  // starts the receiving thread, which keeps a descriptor
    RecordingSink sink;
    ASSERT_TRUE(warm->Watch(sink));
  }
  const int before = OpenDescriptors();
  for (int i = 0; i < 300; ++i) {
    auto socket = BoundLoopback();
    RecordingSink sink;
    ASSERT_TRUE(socket->Watch(sink));
    const std::array<std::uint8_t, 4> tag{static_cast<std::uint8_t>(i), 1, 2, 3};
    ASSERT_TRUE(peer->SendTo(tag, socket->LocalAddress()));
    if (i % 2 == 0) {
      ASSERT_TRUE(sink.WaitFor(1));
      EXPECT_EQ(sink.Payload(0), (std::vector<std::uint8_t>(tag.begin(), tag.end())));
    }
    socket->Unwatch();  // odd rounds: while the datagram may be on its way to the sink
    sink.End();
    for (std::size_t k = 0; k < sink.Calls(); ++k) {
      EXPECT_EQ(sink.Payload(k)[0], static_cast<std::uint8_t>(i));
    }
    EXPECT_LE(sink.Calls(), 1u);
    EXPECT_EQ(sink.LateCalls(), 0);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(NetWakeEventTest, ManyOpenAndCloseCyclesLeaveNoDescriptor) {
  const int before = OpenDescriptors();
  for (int i = 0; i < 200; ++i) {
    NetWakeEvent wake;
    auto s = NetSockets::Current().OpenUdp();
    auto t = NetThreads::Current().Start([&] {
      std::array<std::uint8_t, 4> buf{};
      s->Receive(buf, &wake);
    });
    wake.Signal();
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(NetThreadsTest, BodiesRunConcurrentlyAndJoinWaitsForEach) {
  // Eight bodies that only finish once all eight are running at the same time.
  constexpr int kCount = 8;
  std::atomic<int> running{0};
  std::atomic<int> finished{0};
  std::atomic<bool> starved{false};
  for (int round = 0; round < 3; ++round) {  // later rounds reuse waiting threads
    std::vector<std::unique_ptr<NetThread>> threads;
    for (int i = 0; i < kCount; ++i) {
      threads.push_back(NetThreads::Current().Start([&] {
        running.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (running.load() < kCount * (round + 1) && std::chrono::steady_clock::now() < until) {
          std::this_thread::yield();
        }
        if (running.load() < kCount * (round + 1)) starved.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        finished.fetch_add(1);
      }));
    }
    for (auto& t : threads) {
      t->Join();
      t->Join();
    }
    EXPECT_EQ(finished.load(), kCount * (round + 1));
    EXPECT_EQ(running.load(), kCount * (round + 1));
  }
  EXPECT_FALSE(starved.load());
}

TEST(NetClockTest, SystemClocksAdvanceAndCanBeReplaced) {
  auto& sys = NetClock::System();
  const auto t0 = sys.TickCount();
  const auto u0 = sys.UtcNow();
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  EXPECT_GE(static_cast<std::uint32_t>(sys.TickCount() - t0), 10u);
  EXPECT_GT(sys.UtcNow(), u0);
  EXPECT_GT(u0, DateTime::FromUtc(2020, 1, 1));

  struct Fixed : NetClock {
    std::uint32_t TickCount() override { return 0xFFFFFFF0u; }
    DateTime UtcNow() override { return DateTime::FromUtc(2001, 1, 1); }
  } fixed;
  struct Offline : NetReachability {
    bool IsReachable() override { return false; }
  } offline;
  {
    NetOverride<NetClock> c(fixed);
    NetOverride<NetReachability> r(offline);
    EXPECT_EQ(NetClock::Current().TickCount(), 0xFFFFFFF0u);
    EXPECT_FALSE(NetReachability::Current().IsReachable());
  }
  EXPECT_EQ(&NetClock::Current(), &NetClock::System());
  EXPECT_EQ(&NetReachability::Current(), &NetReachability::System());
}

}  // namespace
}  // namespace tl
