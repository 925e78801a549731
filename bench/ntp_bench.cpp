// One SNTP exchange against a local chronyd: the full client (request sent on the calling
// thread, reply taken by the network's receiving thread, watcher task, frames stepped back to
// back) beside a minimal blocking 48-byte client, in the same run.
//
//   make bench && taskset -c 5 build-bench/ntp_bench --benchmark_filter=Paired     (one core)
//                 taskset -c 5,6 build-bench/ntp_bench --benchmark_filter=Paired   (two cores)
//
// chronyd is started on 127.0.0.1 by tests/lib/timecheck/chronyd-start.sh and stopped at exit;
// it inherits the benchmark's cores. Target: BM_PairedRatio's ratio at most 1.2.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/net/NetSockets.h"
#include "platform/net/NetThreads.h"
#include "timecheck/NtpRequest.h"

namespace tl {
namespace {

struct Host : MonoBehaviour {};

class LocalServer {
 public:
  static LocalServer& Get() {
    static LocalServer server;
    return server;
  }
  int port() const { return port_; }
  ~LocalServer() {
    if (!dir_.empty()) {
      std::system((Script("chronyd-stop.sh") + " " + dir_ + " >/dev/null").c_str());
      std::system(("rm -rf " + dir_).c_str());
    }
  }

 private:
  LocalServer() {
    char tmpl[] = "/tmp/tl-ntp-bench.XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir_ = tmpl;
    if (std::system((Script("chronyd-start.sh") + " " + dir_ + " >/dev/null").c_str()) != 0) {
      return;
    }
    std::ifstream(dir_ + "/port") >> port_;
  }
  static std::string Script(const char* name) {
    return std::string(TL_SOURCE_DIR) + "/tests/lib/timecheck/" + name;
  }
  std::string dir_;
  int port_ = 0;
};

// The smallest correct exchange: a blocking socket, send, receive, close.
bool MinimalExchange(int port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::array<std::uint8_t, 48> buf{};
  buf[0] = 0x1B;
  buf[47] = 1;
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
            ::send(fd, buf.data(), buf.size(), 0) == 48 &&
            ::recv(fd, buf.data(), buf.size(), 0) >= 48;
  ::close(fd);
  return ok;
}

void BM_MinimalBlockingClient(benchmark::State& state) {
  const int port = LocalServer::Get().port();
  if (port == 0) {
    state.SkipWithError("chronyd could not be started");
    return;
  }
  for (auto _ : state) {
    if (!MinimalExchange(port)) {
      state.SkipWithError("no answer");
      return;
    }
  }
}

// One exchange of the full client, stepping frames back to back until its callback. Counts the
// frames and those in which a reply already stored at the frame's start was not delivered.
struct ClientRun {
  std::int64_t frames = 0;
  std::int64_t lateFrames = 0;
  bool succeeded = false;
};

ClientRun ClientExchange(MonoBehaviour& host, const std::string& entry) {
  ClientRun run;
  NtpRequest request;
  request.NTP_SERVER = {entry, entry};
  bool done = false;
  request.GetNetworkTime(
      host,
      [&](DateTime) {
        done = true;
        run.succeeded = true;
      },
      [&] { done = true; });
  while (!done) {
    const bool replied = request.NtpDateTime() != DateTime::MinValue();
    Engine::Instance().Step(1.0 / 60);
    ++run.frames;
    if (replied && !done) ++run.lateFrames;
    std::this_thread::yield();
  }
  return run;
}

void BM_NtpRequest(benchmark::State& state) {
  const int port = LocalServer::Get().port();
  if (port == 0) {
    state.SkipWithError("chronyd could not be started");
    return;
  }
  Engine::Reset();
  auto host = GameObject::Create("bench")->AddComponent<Host>();
  const std::string entry = "127.0.0.1:" + std::to_string(port);
  std::int64_t frames = 0, lateFrames = 0, exchanges = 0;
  for (auto _ : state) {
    const ClientRun run = ClientExchange(*host, entry);
    if (!run.succeeded) {
      state.SkipWithError("no answer");
      break;
    }
    frames += run.frames;
    lateFrames += run.lateFrames;
    ++exchanges;
  }
  state.counters["frames_per_exchange"] =
      static_cast<double>(frames) / static_cast<double>(std::max<std::int64_t>(exchanges, 1));
  state.counters["late_frames"] = static_cast<double>(lateFrames);
  Engine::Reset();
}

// The median of `v` (reordered).
double Median(std::vector<double>& v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Both clients in alternation, so that both see the same machine load; reports the ratio of
// the mean round trips (target: at most 1.2) and, since a busy machine now and then hands a
// yielding or blocked thread's core to another process for a whole slice, also the ratio of
// the median round trips.
void BM_PairedRatio(benchmark::State& state) {
  const int port = LocalServer::Get().port();
  if (port == 0) {
    state.SkipWithError("chronyd could not be started");
    return;
  }
  Engine::Reset();
  auto host = GameObject::Create("bench")->AddComponent<Host>();
  const std::string entry = "127.0.0.1:" + std::to_string(port);
  using Clock = std::chrono::steady_clock;
  double minimalNs = 0, clientNs = 0;
  std::vector<double> minimalEach, clientEach;
  std::int64_t lateFrames = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const bool ok = MinimalExchange(port);
    const auto t1 = Clock::now();
    const ClientRun run = ClientExchange(*host, entry);
    const auto t2 = Clock::now();
    if (!ok || !run.succeeded) {
      state.SkipWithError("no answer");
      break;
    }
    const double m = std::chrono::duration<double, std::nano>(t1 - t0).count();
    const double c = std::chrono::duration<double, std::nano>(t2 - t1).count();
    minimalNs += m;
    clientNs += c;
    minimalEach.push_back(m);
    clientEach.push_back(c);
    lateFrames += run.lateFrames;
  }
  const double n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["minimal_us"] = minimalNs / n / 1000;
  state.counters["client_us"] = clientNs / n / 1000;
  state.counters["ratio"] = minimalNs > 0 ? clientNs / minimalNs : 0;
  const double minimalMedian = Median(minimalEach), clientMedian = Median(clientEach);
  state.counters["ratio_p50"] = minimalMedian > 0 ? clientMedian / minimalMedian : 0;
  state.counters["late_frames"] = static_cast<double>(lateFrames);
  Engine::Reset();
}

// The floor of a design that hands the whole exchange to a worker thread: the minimal exchange
// run as the body of a pooled network thread, the caller blocked in the join (no frames, no
// watcher), beside the minimal exchange on the calling thread.
void BM_PairedThreadHop(benchmark::State& state) {
  const int port = LocalServer::Get().port();
  if (port == 0) {
    state.SkipWithError("chronyd could not be started");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double minimalNs = 0, hopNs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const bool ok = MinimalExchange(port);
    const auto t1 = Clock::now();
    bool hopOk = false;
    NetThreads::System().Start([&] { hopOk = MinimalExchange(port); })->Join();
    const auto t2 = Clock::now();
    if (!ok || !hopOk) {
      state.SkipWithError("no answer");
      break;
    }
    minimalNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    hopNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["minimal_us"] = minimalNs / n / 1000;
  state.counters["worker_us"] = hopNs / n / 1000;
  state.counters["ratio"] = minimalNs > 0 ? hopNs / minimalNs : 0;
}

// The floor of handing the receive to a thread of the request's own: the request sent on the
// calling thread, the blocking receive as the body of a pooled network thread, the caller
// yielding until the body flags the reply (no frames, no watcher, no checks), beside the
// minimal exchange on the calling thread.
void BM_PairedSendThenWorker(benchmark::State& state) {
  const int port = LocalServer::Get().port();
  if (port == 0) {
    state.SkipWithError("chronyd could not be started");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double minimalNs = 0, splitNs = 0;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const bool ok = MinimalExchange(port);
    const auto t1 = Clock::now();
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    std::array<std::uint8_t, 48> request{};
    request[0] = 0x1B;
    request[47] = 1;
    bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
                ::send(fd, request.data(), request.size(), MSG_DONTWAIT) == 48;
    std::atomic<int> replied{0};  // 1: a reply, 2: a failed receive
    if (sent) {
      NetThreads::System()
          .Start([fd, &replied] {
            std::array<std::uint8_t, 48> reply{};
            const bool got = ::recv(fd, reply.data(), reply.size(), 0) >= 48;
            replied.store(got ? 1 : 2, std::memory_order_release);
          })
          ->Detach();
      while (replied.load(std::memory_order_acquire) == 0) std::this_thread::yield();
    }
    ::close(fd);
    const auto t2 = Clock::now();
    if (!ok || replied.load() != 1) {
      state.SkipWithError("no answer");
      break;
    }
    minimalNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    splitNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["minimal_us"] = minimalNs / n / 1000;
  state.counters["split_us"] = splitNs / n / 1000;
  state.counters["ratio"] = minimalNs > 0 ? splitNs / minimalNs : 0;
}

// The floor of the client's own design: a socket of the request's own, connected, watched by
// the network's receiving thread and sent on by the caller, which yields until the sink flags
// the reply, then ends the watch and closes the socket (no frames, no watcher, no checks),
// beside the minimal exchange on the calling thread.
void BM_PairedWatchedSocket(benchmark::State& state) {
  const int port = LocalServer::Get().port();
  if (port == 0) {
    state.SkipWithError("chronyd could not be started");
    return;
  }
  struct Flag final : NetDatagramSink {
    std::atomic<int> replied{0};  // 1: a reply, 2: a failed receive
    bool OnDatagram(const NetReceiveResult& r, std::span<const std::uint8_t>) override {
      replied.store(r.status == NetReceiveStatus::Received ? 1 : 2, std::memory_order_release);
      return false;
    }
  };
  using Clock = std::chrono::steady_clock;
  double minimalNs = 0, watchedNs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const bool ok = MinimalExchange(port);
    const auto t1 = Clock::now();
    Flag flag;
    {
      auto socket = NetSockets::System().OpenUdp();
      std::array<std::uint8_t, 48> request{};
      request[0] = 0x1B;
      request[47] = 1;
      if (socket && socket->Connect(NetAddress::Loopback(static_cast<std::uint16_t>(port))) &&
          socket->Watch(flag) && socket->Send(request)) {
        while (flag.replied.load(std::memory_order_acquire) == 0) std::this_thread::yield();
      }
    }
    const auto t2 = Clock::now();
    if (!ok || flag.replied.load() != 1) {
      state.SkipWithError("no answer");
      break;
    }
    minimalNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    watchedNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["minimal_us"] = minimalNs / n / 1000;
  state.counters["watched_us"] = watchedNs / n / 1000;
  state.counters["ratio"] = minimalNs > 0 ? watchedNs / minimalNs : 0;
}

// The floor of a design with one long-lived socket and one receiving thread shared by every
// request (not the client's: each request there has a socket of its own): the caller
// only sends, the receiver is already blocked on the socket when the reply comes, so there is
// neither a wake of the worker nor a socket to open and close per exchange.
void BM_PairedSharedReceiver(benchmark::State& state) {
  const int port = LocalServer::Get().port();
  if (port == 0) {
    state.SkipWithError("chronyd could not be started");
    return;
  }
  struct Receiver {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    std::atomic<int> replies{0};
    std::thread thread{[this] {
      std::array<std::uint8_t, 512> reply{};
      // Ends when the socket is shut down (a zero-length read).
      while (::recv(fd, reply.data(), reply.size(), 0) > 0) {
        replies.fetch_add(1, std::memory_order_release);
      }
    }};
    ~Receiver() {
      ::shutdown(fd, SHUT_RDWR);
      thread.join();
      ::close(fd);
    }
  } receiver;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  using Clock = std::chrono::steady_clock;
  double minimalNs = 0, sharedNs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const bool ok = MinimalExchange(port);
    const auto t1 = Clock::now();
    std::array<std::uint8_t, 48> request{};
    request[0] = 0x1B;
    request[47] = 1;
    const int before = receiver.replies.load(std::memory_order_acquire);
    const bool sent = ::sendto(receiver.fd, request.data(), request.size(), MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 48;
    const auto limit = Clock::now() + std::chrono::seconds(1);
    while (sent && receiver.replies.load(std::memory_order_acquire) == before &&
           Clock::now() < limit) {
      std::this_thread::yield();
    }
    const auto t2 = Clock::now();
    if (!ok || receiver.replies.load() == before) {
      state.SkipWithError("no answer");
      break;
    }
    minimalNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    sharedNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["minimal_us"] = minimalNs / n / 1000;
  state.counters["shared_us"] = sharedNs / n / 1000;
  state.counters["ratio"] = minimalNs > 0 ? sharedNs / minimalNs : 0;
}

BENCHMARK(BM_MinimalBlockingClient)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_NtpRequest)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PairedRatio)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PairedThreadHop)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PairedSendThenWorker)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PairedWatchedSocket)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PairedSharedReceiver)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace tl

BENCHMARK_MAIN();
