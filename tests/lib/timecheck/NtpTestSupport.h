#pragma once
// Test doubles for the time-check tests: a crafted time server on loopback, fake clocks, an
// adjustable reachability, and a scripted network whose exchanges complete synchronously.
#include <dirent.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/DateTime.h"
#include "platform/net/NetAddress.h"
#include "platform/net/NetClock.h"
#include "platform/net/NetReachability.h"
#include "platform/net/NetSockets.h"
#include "platform/net/NetThreads.h"
#include "platform/net/NetWakeEvent.h"

namespace tl::test {

using Bytes = std::vector<std::uint8_t>;

// Starts the process's receiving thread for watched sockets, which keeps one descriptor open for
// the rest of the process: called before a test counts descriptors.
inline void StartSharedReceiver() {
  struct Ignore : NetDatagramSink {
    bool OnDatagram(const NetReceiveResult&, std::span<const std::uint8_t>) override {
      return false;
    }
  } ignore;
  auto socket = NetSockets::System().OpenUdp();
  if (socket && socket->Watch(ignore)) socket->Unwatch();
}

inline int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// Seconds and fraction of a time in the protocol's timestamp form.
inline std::pair<std::uint32_t, std::uint32_t> NtpTimestamp(DateTime t) {
  const std::int64_t ms = t.UnixMilliseconds() + 2208988800000LL;
  const auto seconds = static_cast<std::uint32_t>(ms / 1000);
  const auto fraction = static_cast<std::uint32_t>(((ms % 1000) << 32) / 1000 + 1);
  return {seconds, fraction};
}

// The fields of a reply; Build() answers `request`.
struct Reply {
  int leap = 0;
  int version = 3;
  int mode = 4;
  int stratum = 2;
  std::uint32_t seconds = 0;
  std::uint32_t fraction = 0;
  bool echoOrigin = true;  // copy the request's transmit timestamp into the originate field
  std::size_t size = 48;

  static Reply At(DateTime t) {
    Reply r;
    std::tie(r.seconds, r.fraction) = NtpTimestamp(t);
    return r;
  }
  Bytes Build(std::span<const std::uint8_t> request) const {
    Bytes b(std::max<std::size_t>(size, 48), 0);
    b[0] = static_cast<std::uint8_t>((leap << 6) | (version << 3) | mode);
    b[1] = static_cast<std::uint8_t>(stratum);
    for (int i = 0; i < 8; ++i) {
      const std::uint8_t o = request.size() >= 48 ? request[40 + i] : 0;
      b[24 + i] = echoOrigin ? o : static_cast<std::uint8_t>(o ^ 0x5A);
    }
    for (int i = 0; i < 4; ++i) {
      b[40 + i] = static_cast<std::uint8_t>(seconds >> (24 - 8 * i));
      b[44 + i] = static_cast<std::uint8_t>(fraction >> (24 - 8 * i));
    }
    b.resize(size);
    return b;
  }
};

using Script = std::function<std::vector<Bytes>(std::span<const std::uint8_t> request)>;

// A UDP server on 127.0.0.1 that answers each datagram with what its script returns (nothing:
// stays silent). Runs on its own thread.
class CraftedResponder {
 public:
  explicit CraftedResponder(Script script = {}) : script_(std::move(script)) {
    socket_ = NetSockets::System().OpenUdp();
    socket_->Bind(NetAddress::Loopback(0));
    port_ = socket_->LocalAddress().port;
    thread_ = std::thread([this] { Run(); });
  }
  ~CraftedResponder() {
    wake_.Signal();
    thread_.join();
  }
  void SetScript(Script s) {
    std::lock_guard lock(mutex_);
    script_ = std::move(s);
  }
  std::uint16_t Port() const { return port_; }
  std::string Entry() const { return "127.0.0.1:" + std::to_string(port_); }
  int Requests() const { return requests_.load(); }
  Bytes LastRequest() const {
    std::lock_guard lock(mutex_);
    return last_;
  }

 private:
  void Run() {
    std::array<std::uint8_t, 1024> buf{};
    for (;;) {
      const auto r = socket_->Receive(buf, &wake_);
      if (r.status != NetReceiveStatus::Received) return;
      std::span<const std::uint8_t> req(buf.data(), r.size);
      std::vector<Bytes> replies;
      {
        std::lock_guard lock(mutex_);
        last_.assign(req.begin(), req.end());
        if (script_) replies = script_(req);
      }
      for (const Bytes& b : replies) socket_->SendTo(b, r.from);
      requests_.fetch_add(1);  // after the answers, so a waiter sees them sent
    }
  }

  Script script_;
  mutable std::mutex mutex_;
  Bytes last_;
  std::unique_ptr<UdpSocket> socket_;
  NetWakeEvent wake_;
  std::uint16_t port_ = 0;
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// Tick counter and wall clock that move only when told.
class FakeClock : public NetClock {
 public:
  explicit FakeClock(DateTime utc = DateTime::FromUtc(2023, 9, 21, 12), std::uint32_t tick = 1000)
      : tick_(tick), utcMs_(utc.UnixMilliseconds()) {}
  std::uint32_t TickCount() override { return tick_.load(); }
  DateTime UtcNow() override { return DateTime::FromUnixMilliseconds(utcMs_.load()); }
  void Advance(std::uint32_t ms) {
    tick_.fetch_add(ms);
    utcMs_.fetch_add(ms);
  }
  void SetTick(std::uint32_t t) { tick_.store(t); }
  void SetUtc(DateTime t) { utcMs_.store(t.UnixMilliseconds()); }

 private:
  std::atomic<std::uint32_t> tick_;
  std::atomic<std::int64_t> utcMs_;
};

class FakeReachability : public NetReachability {
 public:
  bool IsReachable() override { return reachable.load(); }
  std::atomic<bool> reachable{true};
};

// Runs each worker body inside Start, so an exchange is over before the call returns.
class InlineThreads : public NetThreads {
 public:
  std::unique_ptr<NetThread> Start(std::function<void()> body) override {
    ++started;
    body();
    struct Done : NetThread {
      void Join() override {}
    };
    return std::make_unique<Done>();
  }
  int started = 0;
};

// Sockets whose peers are scripts keyed by port: a datagram sent to a port is answered at once
// with the script's datagrams, handed straight to a watching sink; with none queued, a receive
// fails like a refused port and a watch waits.
class ScriptedSockets : public NetSockets {
 public:
  std::map<std::uint16_t, Script> servers;
  std::map<std::uint16_t, int> requests;

  std::unique_ptr<UdpSocket> OpenUdp(int*) override { return std::make_unique<Socket>(*this); }

 private:
  class Socket : public UdpSocket {
   public:
    explicit Socket(ScriptedSockets& net) : net_(net) {}
    bool Bind(const NetAddress&) override { return true; }
    bool Connect(const NetAddress& remote) override {
      peer_ = remote;
      return true;
    }
    bool Send(std::span<const std::uint8_t> data) override { return SendTo(data, peer_); }
    bool SendTo(std::span<const std::uint8_t> data, const NetAddress& to) override {
      ++net_.requests[to.port];
      auto it = net_.servers.find(to.port);
      if (it != net_.servers.end() && it->second) {
        for (Bytes& b : it->second(data)) queue_.push_back(std::move(b));
      }
      Deliver();
      return true;
    }
    bool Watch(NetDatagramSink& sink) override {
      sink_ = &sink;
      Deliver();
      return true;
    }
    void Unwatch() override { sink_ = nullptr; }
    NetReceiveResult Receive(std::span<std::uint8_t> buffer, const NetWakeEvent* wake,
                             int) override {
      NetReceiveResult r;
      if (shut_ || (wake && wake->IsSignalled())) {
        r.status = NetReceiveStatus::Woken;
      } else if (queue_.empty()) {
        r.error = ECONNREFUSED;
      } else {
        const Bytes b = std::move(queue_.front());
        queue_.pop_front();
        r.size = std::min(b.size(), buffer.size());
        std::copy_n(b.begin(), r.size, buffer.begin());
        r.status = NetReceiveStatus::Received;
        r.from = peer_;
      }
      return r;
    }
    void Shutdown() override { shut_ = true; }
    NetAddress LocalAddress() const override { return NetAddress::Loopback(9); }
    int LastError() const override { return 0; }

   private:
    void Deliver() {
      while (sink_ && !queue_.empty()) {
        const Bytes b = std::move(queue_.front());
        queue_.pop_front();
        NetReceiveResult r;
        r.status = NetReceiveStatus::Received;
        r.size = b.size();
        r.from = peer_;
        if (!sink_->OnDatagram(r, b)) sink_ = nullptr;
      }
    }

    ScriptedSockets& net_;
    NetAddress peer_;
    std::deque<Bytes> queue_;
    NetDatagramSink* sink_ = nullptr;
    bool shut_ = false;
  };
};

}  // namespace tl::test
