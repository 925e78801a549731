/*
 * Sends and receives UDP datagrams over IPv4 on the system's sockets, reporting failures as errno
 * values. A receive either polls the socket beside a wake event and a time limit, or sits in one
 * blocking read; both paths end in the same datagram read, and shutting the socket down ends both.
 * Watching hands a system socket to the shared receiving thread, while the base class offers a
 * fallback that runs a receive loop on a thread of its own. In both forms the sink must outlive
 * the watch, which Unwatch ends.
 */
#include "platform/net/NetSockets.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <exception>

#include "NetReceiver.h"
#include "platform/net/NetWakeEvent.h"

namespace tl {
namespace {

sockaddr_in ToSockaddr(const NetAddress& a) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(a.ip);
  sa.sin_port = htons(a.port);
  return sa;
}

NetAddress FromSockaddr(const sockaddr_in& sa) {
  return {ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

class SystemUdpSocket final : public UdpSocket {
 public:
  explicit SystemUdpSocket(int fd) : fd_(fd) {}
  ~SystemUdpSocket() override {
    // The watch goes first: it was given both the descriptor and the address of shut_, and a
    // closed descriptor's number can be given to the next file opened.
    Unwatch();
    ::close(fd_);
  }

  bool Bind(const NetAddress& local) override {
    const sockaddr_in sa = ToSockaddr(local);
    return Check(::bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa));
  }
  bool Connect(const NetAddress& remote) override {
    const sockaddr_in sa = ToSockaddr(remote);
    return Check(::connect(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa));
  }
  bool Send(std::span<const std::uint8_t> data) override {
    // MSG_DONTWAIT makes a full send buffer fail at once with EAGAIN instead of blocking the
    // caller, and MSG_NOSIGNAL replaces a SIGPIPE with an error return.
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) return Check(-1);
    return static_cast<std::size_t>(n) == data.size();
  }
  bool SendTo(std::span<const std::uint8_t> data, const NetAddress& to) override {
    const sockaddr_in sa = ToSockaddr(to);
    const ssize_t n = ::sendto(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                               reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (n < 0) return Check(-1);
    return static_cast<std::size_t>(n) == data.size();
  }

  NetReceiveResult Receive(std::span<std::uint8_t> buffer, const NetWakeEvent* wake,
                           int timeoutMs) override {
    NetReceiveResult r;
    if (!wake && timeoutMs < 0) return ReceiveBlocking(buffer);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (IsShut() || (wake && wake->IsSignalled())) {
        r.status = NetReceiveStatus::Woken;
        return r;
      }
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake ? wake->Descriptor() : -1, POLLIN, 0}};
      int wait = -1;
      if (timeoutMs >= 0) {
        // The wait is worked out afresh on each pass, so interruptions don't stretch the limit:
        // with 500 ms asked for and a signal after 200, the next poll gets 300. Past the deadline
        // it gets 0 and only looks.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
      }
      const int rc = ::poll(fds, wake ? 2 : 1, wait);
      if (rc < 0) {
        if (errno == EINTR) continue;
        r.error = lastError_ = errno;
        return r;
      }
      if (rc == 0) {
        r.status = NetReceiveStatus::TimedOut;
        return r;
      }
      // The wake event is looked at before the socket, so it wins when both are ready; the
      // datagram stays queued for a later call.
      if (wake && (fds[1].revents & POLLIN)) {
        r.status = NetReceiveStatus::Woken;
        return r;
      }
      // Any event counts, not just POLLIN: an error flag also leads to the read, which then
      // reports the errno.
      if (fds[0].revents == 0) continue;
      if (ReadDatagram(buffer, MSG_DONTWAIT, r)) return r;
    }
  }

  void Shutdown() override {
    // Set before the shutdown call so that a reader it wakes already sees the flag and takes its
    // empty read as the end, not as an empty datagram.
    shut_.store(true, std::memory_order_release);
    // Wakes a receive blocked on the socket (a shut-down socket reads as empty at once). On a
    // socket never connected this reports ENOTCONN and still takes effect.
    ::shutdown(fd_, SHUT_RDWR);
  }

  bool Watch(NetDatagramSink& sink) override {
    if (watch_ != net::kNoWatch) {
      lastError_ = EBUSY;
      return false;
    }
    int error = 0;
    watch_ = net::WatchDescriptor(fd_, sink, &shut_, &error);
    if (watch_ == net::kNoWatch) lastError_ = error;
    return watch_ != net::kNoWatch;
  }
  void Unwatch() override {
    if (watch_ == net::kNoWatch) return;
    net::UnwatchDescriptor(watch_);
    watch_ = net::kNoWatch;
  }

  NetAddress LocalAddress() const override {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return {};
    return FromSockaddr(sa);
  }
  int LastError() const override { return lastError_; }

 private:
  bool Check(int rc) {
    if (rc == 0) return true;
    lastError_ = errno;
    return false;
  }
  bool IsShut() const { return shut_.load(std::memory_order_acquire); }

  // Without a wake event or a limit: one blocking call, which Shutdown ends.
  NetReceiveResult ReceiveBlocking(std::span<std::uint8_t> buffer) {
    NetReceiveResult r;
    for (;;) {
      if (IsShut()) {
        r.status = NetReceiveStatus::Woken;
        return r;
      }
      if (ReadDatagram(buffer, 0, r)) return r;
    }
  }

  // One receive into `r`; false when it should be tried again (interrupted, or nothing there yet
  // for a non-blocking read). A shut-down socket reads as empty: that ends the wait as woken.
  bool ReadDatagram(std::span<std::uint8_t> buffer, int flags, NetReceiveResult& r) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), flags,
                                 reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) {
      if (errno == EINTR) return false;
      // Poll can report a datagram that the kernel then drops for a bad checksum, leaving nothing
      // to read; the caller polls again.
      if ((flags & MSG_DONTWAIT) && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
      r.error = lastError_ = errno;
      return true;
    }
    if (n == 0 && IsShut()) {
      r.status = NetReceiveStatus::Woken;
      return true;
    }
    r.status = NetReceiveStatus::Received;
    r.size = static_cast<std::size_t>(n);
    r.from = FromSockaddr(from);
    return true;
  }

  int fd_;
  int lastError_ = 0;
  std::atomic<bool> shut_{false};
  std::uint32_t watch_ = net::kNoWatch;
};

class SystemSockets final : public NetSockets {
 public:
  std::unique_ptr<UdpSocket> OpenUdp(int* error) override {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      if (error) *error = errno;
      return nullptr;
    }
    return std::make_unique<SystemUdpSocket>(fd);
  }
};

}  // namespace

bool UdpSocket::Watch(NetDatagramSink& sink) {
  if (watchThread_) return false;
  try {
    // The thread uses this socket and the sink by reference, so both must stay alive until Unwatch
    // has joined it.
    watchThread_ = NetThreads::Current().Start([this, &sink] {
      std::array<std::uint8_t, 2048> buffer{};
      for (;;) {
        const NetReceiveResult r = Receive(buffer, nullptr);
        if (r.status != NetReceiveStatus::Received) {
          // The result that ends the loop is passed on too, with no data, so the sink learns of an
          // error or a shutdown.
          sink.OnDatagram(r, {});
          return;
        }
        if (!sink.OnDatagram(r, std::span(buffer).first(r.size))) return;
      }
    });
  } catch (const std::exception&) {
    return false;  // no thread to be had
  }
  return true;
}

void UdpSocket::Unwatch() {
  if (!watchThread_) return;
  // Shutdown must come before Join, since it is what gets the thread out of its receive. The sink
  // must not call this, as the thread would then be joining itself.
  Shutdown();
  watchThread_->Join();
  watchThread_.reset();
}

NetSockets& NetSockets::System() {
  static SystemSockets sockets;
  return sockets;
}

}  // namespace tl
