#include "NetReceiver.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "NetFutex.h"

namespace tl::net {
namespace {

// Each watch has a slot whose word holds a generation (upper bits) and a state (lower 3 bits).
// An epoll event carries the slot's id and the word it was armed with, so an event that is
// still in flight when its watch ends (or when the slot, and perhaps the descriptor number,
// has been reused) finds a different word and is dropped.
constexpr std::uint32_t kStateMask = 7;
constexpr std::uint32_t kGenerationStep = 8;
enum : std::uint32_t {
  kFree = 0,
  kArmed = 1,         // waiting for a datagram; the owner may end it at once
  kBusy = 2,          // the receiving thread reads the socket and calls the sink
  kBusyStopping = 3,  // busy, and the owner waits in Unwatch for it to end
  kIdle = 4,          // the receiving thread no longer touches it
};

struct Slot {
  std::atomic<std::uint32_t> word{0};
  // Written by the owner before the word is armed; read by the receiving thread while busy.
  int fd = -1;
  NetDatagramSink* sink = nullptr;
  const std::atomic<bool>* shut = nullptr;
};

constexpr std::uint32_t kChunkSlots = 64;
constexpr std::uint32_t kMaxChunks = 1024;
struct Chunk {
  std::array<Slot, kChunkSlots> slots;
};

constexpr std::size_t kBufferSize = 2048;  // room for replies with extensions; longer ones are cut
constexpr int kEventsPerWait = 16;

// This thread runs for microseconds at a time, each time a reply comes. It asks the scheduler
// for short turns (a 0.1 ms slice instead of the default of several; kernels without such
// requests ignore it): on a core shared with a thread that is merely yielding, such as a game
// stepping frames while it waits, the woken receiver then goes first and the waiting thread
// finds the reply at its next look instead of one frame later. Its share of the core is
// unchanged.
void AskForShortTurns() {
  struct {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;  // the slice asked for, in ns
    std::uint64_t deadline;
    std::uint64_t period;
  } attr{};
  static_assert(sizeof attr == 48);  // the first layout of the kernel's sched_attr
  attr.size = sizeof attr;
  attr.policy = SCHED_OTHER;
  attr.runtime = 100'000;
  ::syscall(SYS_sched_setattr, 0, &attr, 0);
}

class Receiver {
 public:
  // The receiver, created with its thread on first use; null (errno in `error`) when that
  // fails, and a later call tries again.
  static Receiver* Get(int* error) {
    static std::atomic<Receiver*> instance{nullptr};
    static std::mutex creating;
    if (Receiver* r = instance.load(std::memory_order_acquire)) return r;
    std::lock_guard lock(creating);
    if (Receiver* r = instance.load(std::memory_order_acquire)) return r;
    const int epfd = ::epoll_create1(EPOLL_CLOEXEC);
    if (epfd < 0) {
      *error = errno;
      return nullptr;
    }
    // Lives as long as the process: its thread never ends.
    auto* r = new Receiver(epfd);
    try {
      std::thread([r] { r->Run(); }).detach();
    } catch (const std::exception&) {
      delete r;
      ::close(epfd);
      *error = EAGAIN;
      return nullptr;
    }
    instance.store(r, std::memory_order_release);
    return r;
  }

  std::uint32_t Watch(int fd, NetDatagramSink& sink, const std::atomic<bool>* shut, int* error) {
    const std::uint32_t id = TakeSlot();
    if (id == kNoWatch) {
      *error = EMFILE;
      return kNoWatch;
    }
    Slot& s = At(id);
    s.fd = fd;
    s.sink = &sink;
    s.shut = shut;
    const std::uint32_t armed = (s.word.load(std::memory_order_relaxed) & ~kStateMask) | kArmed;
    s.word.store(armed, std::memory_order_release);
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.u64 = (std::uint64_t{id} << 32) | armed;
    // A socket watched before is still in the set.
    if (::epoll_ctl(epfd_, EPOLL_CTL_ADD, fd, &ev) != 0 &&
        (errno != EEXIST || ::epoll_ctl(epfd_, EPOLL_CTL_MOD, fd, &ev) != 0)) {
      *error = errno;
      s.word.store(armed & ~kStateMask, std::memory_order_relaxed);  // not armed after all
      Release(id, s);
      return kNoWatch;
    }
    return id;
  }

  void Unwatch(std::uint32_t id) {
    Slot& s = At(id);
    std::uint32_t w = s.word.load(std::memory_order_acquire);
    const std::uint32_t generation = w & ~kStateMask;
    for (bool ended = false; !ended;) {
      switch (w & kStateMask) {
        case kArmed:
          ended = s.word.compare_exchange_weak(w, generation | kIdle, std::memory_order_acq_rel,
                                               std::memory_order_acquire);
          break;
        case kBusy:
          if (s.word.compare_exchange_weak(w, generation | kBusyStopping, std::memory_order_acq_rel,
                                           std::memory_order_acquire)) {
            // The sink runs right now: sleep until the receiving thread is done with it.
            while ((w = s.word.load(std::memory_order_acquire)) == (generation | kBusyStopping)) {
              FutexWait(s.word, w);
            }
            ended = true;
          }
          break;
        default:  // idle
          ended = true;
      }
    }
    // The descriptor stays in the epoll set until it is closed (which takes it out) or
    // watched again (which rearms it): saving a call per exchange. Any event it still gives
    // (it was armed once, and a copy of the descriptor in a child process between fork and
    // exec keeps it registered) carries the old generation and is dropped.
    Release(id, s);
  }

 private:
  explicit Receiver(int epfd) : epfd_(epfd) {}

  Slot& At(std::uint32_t id) const {
    return chunks_[id / kChunkSlots].load(std::memory_order_acquire)->slots[id % kChunkSlots];
  }

  std::uint32_t TakeSlot() {
    std::lock_guard lock(mutex_);
    if (!free_.empty()) {
      const std::uint32_t id = free_.back();
      free_.pop_back();
      return id;
    }
    if (used_ == kChunkSlots * kMaxChunks) return kNoWatch;
    if (used_ % kChunkSlots == 0) {
      // Chunks are never freed: a late event may still look at a slot of any of them.
      chunks_[used_ / kChunkSlots].store(new Chunk, std::memory_order_release);
    }
    return used_++;
  }

  // The owner's side, once the receiving thread no longer touches the slot.
  void Release(std::uint32_t id, Slot& s) {
    s.fd = -1;
    s.sink = nullptr;
    s.shut = nullptr;
    const std::uint32_t next =
        (s.word.load(std::memory_order_relaxed) & ~kStateMask) + kGenerationStep;
    s.word.store(next | kFree, std::memory_order_release);
    std::lock_guard lock(mutex_);
    free_.push_back(id);
  }

  void Run() {
    AskForShortTurns();
    std::array<epoll_event, kEventsPerWait> events{};
    std::array<std::uint8_t, kBufferSize> buffer{};
    for (;;) {
      const int n = ::epoll_wait(epfd_, events.data(), kEventsPerWait, -1);
      for (int i = 0; i < n; ++i) Serve(events[i].data.u64, buffer);
      // n < 0: interrupted; wait again.
    }
  }

  void Serve(std::uint64_t data, std::span<std::uint8_t> buffer) {
    const auto id = static_cast<std::uint32_t>(data >> 32);
    const auto armed = static_cast<std::uint32_t>(data);
    const std::uint32_t generation = armed & ~kStateMask;
    Slot& s = At(id);
    std::uint32_t w = armed;
    if (!s.word.compare_exchange_strong(w, generation | kBusy, std::memory_order_acq_rel,
                                        std::memory_order_relaxed)) {
      return;  // ended, or the slot belongs to a newer watch
    }
    bool more = Read(s, buffer);
    if (more) {
      epoll_event ev{};
      ev.events = EPOLLIN | EPOLLONESHOT;
      ev.data.u64 = data;
      if (::epoll_ctl(epfd_, EPOLL_CTL_MOD, s.fd, &ev) != 0) {
        NetReceiveResult failed;
        failed.error = errno;
        s.sink->OnDatagram(failed, {});
        more = false;
      }
    }
    w = generation | kBusy;
    if (!s.word.compare_exchange_strong(w, generation | (more ? kArmed : kIdle),
                                        std::memory_order_acq_rel, std::memory_order_relaxed)) {
      // The owner waits in Unwatch.
      s.word.store(generation | kIdle, std::memory_order_release);
      FutexWake(s.word);
    }
  }

  // Reads one datagram into the sink; whether to wait for another.
  static bool Read(Slot& s, std::span<std::uint8_t> buffer) {
    for (;;) {
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(s.fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &len);
      NetReceiveResult r;
      const bool shut = s.shut && s.shut->load(std::memory_order_acquire);
      if (n < 0) {
        if (errno == EINTR) continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && !shut) return true;  // nothing after all
        r.error = errno;
      }
      // A shut-down socket stays readable and reads as empty (or as nothing there yet): that
      // ends the watch.
      if (n <= 0 && shut) r.status = NetReceiveStatus::Woken;
      if (n < 0 || (n == 0 && shut)) {
        s.sink->OnDatagram(r, {});
        return false;
      }
      r.status = NetReceiveStatus::Received;
      r.size = static_cast<std::size_t>(n);
      r.from = {ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
      return s.sink->OnDatagram(r, buffer.first(r.size));
    }
  }

  const int epfd_;
  std::array<std::atomic<Chunk*>, kMaxChunks> chunks_{};
  std::mutex mutex_;  // the free list and the count of slots in use
  std::vector<std::uint32_t> free_;
  std::uint32_t used_ = 0;
};

}  // namespace

std::uint32_t WatchDescriptor(int fd, NetDatagramSink& sink, const std::atomic<bool>* shut,
                              int* error) {
  Receiver* r = Receiver::Get(error);
  return r ? r->Watch(fd, sink, shut, error) : kNoWatch;
}

void UnwatchDescriptor(std::uint32_t id) {
  int error = 0;
  if (Receiver* r = Receiver::Get(&error)) r->Unwatch(id);
}

}  // namespace tl::net
