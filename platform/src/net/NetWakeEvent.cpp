#include "platform/net/NetWakeEvent.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>

namespace tl {

NetWakeEvent::NetWakeEvent() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

NetWakeEvent::~NetWakeEvent() {
  ::close(fd_);
}

void NetWakeEvent::Signal() {
  signalled_.store(true, std::memory_order_release);
  const std::uint64_t one = 1;
  // The counter only grows; a failed write (counter full) still leaves the event readable.
  [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

void NetWakeEvent::WaitEither(const NetWakeEvent& a, const NetWakeEvent& b) {
  while (!a.IsSignalled() && !b.IsSignalled()) {
    pollfd fds[2] = {{a.fd_, POLLIN, 0}, {b.fd_, POLLIN, 0}};
    ::poll(fds, 2, -1);  // EINTR: look again
  }
}

}  // namespace tl
