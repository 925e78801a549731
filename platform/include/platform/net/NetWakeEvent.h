#pragma once
// A one-shot signal that wakes a thread waiting on a socket (an event descriptor).
#include <atomic>

namespace tl {

class NetWakeEvent {
 public:
  NetWakeEvent();  // throws std::system_error when no descriptor is available
  ~NetWakeEvent();
  NetWakeEvent(const NetWakeEvent&) = delete;
  NetWakeEvent& operator=(const NetWakeEvent&) = delete;

  // Safe from any thread, any number of times.
  void Signal();
  bool IsSignalled() const { return signalled_.load(std::memory_order_acquire); }
  // Blocks until `a` or `b` is signalled.
  static void WaitEither(const NetWakeEvent& a, const NetWakeEvent& b);
  // Readable once signalled; for poll.
  int Descriptor() const { return fd_; }

 private:
  int fd_;
  std::atomic<bool> signalled_{false};
};

}  // namespace tl
