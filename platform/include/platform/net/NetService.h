#pragma once
// Module net: name resolution, UDP sockets, threads, tick counter, wall clock, wake events and
// reachability, behind small interfaces. Uses no other module.
// Replaceable network-layer services. Each service interface T has a system implementation and
// a process-wide current one; tests swap in their own for the lifetime of a NetOverride.
#include <atomic>

namespace tl {

template <class T>
class NetService {
 public:
  // The implementation in use (the system one unless replaced). Safe from any thread.
  static T& Current() {
    T* p = Slot().load(std::memory_order_acquire);
    return p ? *p : T::System();
  }
  // Installs `impl` (nullptr: the system one again) and returns the one it replaces (nullptr
  // when that was the system one).
  static T* Exchange(T* impl) { return Slot().exchange(impl, std::memory_order_acq_rel); }

 private:
  static std::atomic<T*>& Slot() {
    static std::atomic<T*> slot{nullptr};
    return slot;
  }
};

// Replaces service T with `impl` until the end of the scope.
template <class T>
class NetOverride {
 public:
  explicit NetOverride(T& impl) : previous_(T::Exchange(&impl)) {}
  ~NetOverride() { T::Exchange(previous_); }
  NetOverride(const NetOverride&) = delete;
  NetOverride& operator=(const NetOverride&) = delete;

 private:
  T* previous_;
};

}  // namespace tl
