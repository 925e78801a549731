// System implementations of the network-layer services.
#include <arpa/inet.h>
#include <errno.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/NetAddress.h"
#include "platform/NetClock.h"
#include "platform/NetReachability.h"
#include "platform/NetResolver.h"
#include "platform/NetSockets.h"
#include "platform/NetThreads.h"
#include "platform/NetWakeEvent.h"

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

// ---- clock ----

class SystemClock final : public NetClock {
 public:
  // Milliseconds on the steady clock, which changes to the system time don't move. The cast keeps
  // the low 32 bits, so the count wraps after about 49.7 days and spans must be taken by unsigned
  // subtraction: from 4294967290 to 5 is 11 ms.
  std::uint32_t TickCount() override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
  }
  DateTime UtcNow() override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return DateTime::FromUnixMilliseconds(ms.count());
  }
};

// ---- reachability ----

class SystemReachability final : public NetReachability {
 public:
  // Sends nothing: it looks for an interface that is up, is not loopback and has an IPv4 or IPv6
  // address, so true doesn't promise that a remote host answers. A failure to list the interfaces
  // counts as unreachable.
  bool IsReachable() override {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
      // getifaddrs can list an interface without an address, so the null test has to come before
      // sa_family is read.
      if (!i->ifa_addr || (i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0) {
        continue;
      }
      const int family = i->ifa_addr->sa_family;
      found = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return found;
  }
};

// ---- resolver ----

class SystemResolver final : public NetResolver {
 public:
  // Blocks for as long as getaddrinfo takes. Failure shows as an empty list, with the reason in
  // `error` when the caller passed one.
  std::vector<NetAddress> Resolve(const std::string& host, std::uint16_t port,
                                  std::string* error) override {
    std::vector<NetAddress> out;
    if (host.empty()) {
      if (error) *error = "empty host name";
      return out;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &res);
    if (rc != 0) {
      if (error) *error = gai_strerror(rc);
      return out;
    }
    for (addrinfo* i = res; i; i = i->ai_next) {
      if (i->ai_family != AF_INET || i->ai_addrlen < sizeof(sockaddr_in)) continue;
      NetAddress a = FromSockaddr(*reinterpret_cast<const sockaddr_in*>(i->ai_addr));
      a.port = port;
      out.push_back(a);
    }
    freeaddrinfo(res);
    if (out.empty() && error) *error = "no IPv4 address";
    return out;
  }
};

// ---- sockets ----

class SystemUdpSocket final : public UdpSocket {
 public:
  explicit SystemUdpSocket(int fd) : fd_(fd) {}
  ~SystemUdpSocket() override { ::close(fd_); }

  bool Bind(const NetAddress& local) override {
    const sockaddr_in sa = ToSockaddr(local);
    return Check(::bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa));
  }
  bool Connect(const NetAddress& remote) override {
    const sockaddr_in sa = ToSockaddr(remote);
    return Check(::connect(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa));
  }
  bool Send(std::span<const std::uint8_t> data) override {
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) return Check(-1);
    return static_cast<std::size_t>(n) == data.size();
  }
  bool SendTo(std::span<const std::uint8_t> data, const NetAddress& to) override {
    const sockaddr_in sa = ToSockaddr(to);
    const ssize_t n = ::sendto(fd_, data.data(), data.size(), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (n < 0) return Check(-1);
    return static_cast<std::size_t>(n) == data.size();
  }

  // Each pass checks the wake flag, polls the socket and the event together, then reads without
  // blocking. A negative timeout waits without limit, and 0 looks without waiting.
  NetReceiveResult Receive(std::span<std::uint8_t> buffer, const NetWakeEvent* wake,
                           int timeoutMs) override {
    NetReceiveResult r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (wake && wake->IsSignalled()) {
        r.status = NetReceiveStatus::Woken;
        return r;
      }
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake ? wake->Descriptor() : -1, POLLIN, 0}};
      int wait = -1;
      if (timeoutMs >= 0) {
        // Signals and false alarms start another pass, so the wait is cut to what is left: of 1000
        // ms, 400 remain after 600. Below one millisecond it becomes 0, which makes poll return at
        // once.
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
      // Tested before the socket, so steady traffic can't hold back a wake-up; a datagram that
      // came at the same time stays queued.
      if (wake && (fds[1].revents & POLLIN)) {
        r.status = NetReceiveStatus::Woken;
        return r;
      }
      if (fds[0].revents == 0) continue;
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 0) {
        // Readiness can be gone by the time of the read; these codes mean try again, while any
        // other ends the call.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        r.error = lastError_ = errno;
        return r;
      }
      r.status = NetReceiveStatus::Received;
      r.size = static_cast<std::size_t>(n);
      r.from = FromSockaddr(from);
      return r;
    }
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
  int fd_;
  int lastError_ = 0;
};

class SystemSockets final : public NetSockets {
 public:
  std::unique_ptr<UdpSocket> OpenUdp(int* error) override {
    // SOCK_CLOEXEC keeps the descriptor out of programs that this process starts with exec.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      if (error) *error = errno;
      return nullptr;
    }
    return std::make_unique<SystemUdpSocket>(fd);
  }
};

// ---- threads ----

class SystemThread final : public NetThread {
 public:
  explicit SystemThread(std::function<void()> body) : thread_(std::move(body)) {}
  // Destroying a std::thread that is still joinable ends the process, so the handle waits for its
  // body; dropping the handle that Start returns therefore blocks until the body is done.
  ~SystemThread() override { Join(); }
  void Join() override {
    // After the first join the thread is no longer joinable, which lets the destructor follow an
    // explicit Join.
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

class SystemThreads final : public NetThreads {
 public:
  std::unique_ptr<NetThread> Start(std::function<void()> body) override {
    return std::make_unique<SystemThread>(std::move(body));
  }
};

}  // namespace

NetClock& NetClock::System() {
  // Built on first use, and C++ makes that initialisation thread-safe; the other System functions
  // below work the same way.
  static SystemClock clock;
  return clock;
}

NetReachability& NetReachability::System() {
  static SystemReachability reachability;
  return reachability;
}

NetResolver& NetResolver::System() {
  static SystemResolver resolver;
  return resolver;
}

NetSockets& NetSockets::System() {
  static SystemSockets sockets;
  return sockets;
}

NetThreads& NetThreads::System() {
  static SystemThreads threads;
  return threads;
}

// ---- wake event ----

NetWakeEvent::NetWakeEvent() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  // Throwing here means the destructor never runs, so it has no invalid descriptor to close.
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

NetWakeEvent::~NetWakeEvent() { ::close(fd_); }

void NetWakeEvent::Signal() {
  // The flag is set before the write, so a thread that the write wakes from poll can find it
  // already set, and one that hasn't polled yet can see it without the descriptor.
  signalled_.store(true, std::memory_order_release);
  const std::uint64_t one = 1;
  // The counter only grows; a failed write (counter full) still leaves the event readable.
  [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

// ---- addresses ----

std::optional<NetAddress> NetAddress::Parse(std::string_view text) {
  auto hp = NetHostPort::Parse(text, 0);
  if (!hp) return std::nullopt;
  in_addr addr{};
  if (::inet_pton(AF_INET, hp->host.c_str(), &addr) != 1) return std::nullopt;
  return NetAddress{ntohl(addr.s_addr), hp->port};
}

std::string NetAddress::ToString() const {
  return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
         std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF) + ":" +
         std::to_string(port);
}

std::optional<NetHostPort> NetHostPort::Parse(std::string_view entry, std::uint16_t defaultPort) {
  NetHostPort out;
  const auto colon = entry.rfind(':');
  if (colon == std::string_view::npos) {
    out.host = std::string(entry);
    out.port = defaultPort;
  } else {
    const std::string_view portText = entry.substr(colon + 1);
    unsigned value = 0;
    // from_chars takes no sign or leading space and stops at the first non-digit, so "80x" is
    // caught by the end test below and "99999999999" by ec.
    const auto [end, ec] =
        std::from_chars(portText.data(), portText.data() + portText.size(), value);
    if (portText.empty() || ec != std::errc() || end != portText.data() + portText.size() ||
        value < 1 || value > 65535) {
      return std::nullopt;
    }
    out.host = std::string(entry.substr(0, colon));
    out.port = static_cast<std::uint16_t>(value);
  }
  // Splitting at the last colon leaves "::1" as the host of "::1:80", so the second test turns
  // bare IPv6 text away; ":80" fails the first.
  if (out.host.empty() || out.host.find(':') != std::string::npos) return std::nullopt;
  return out;
}

}  // namespace tl
