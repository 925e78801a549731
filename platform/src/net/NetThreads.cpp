#include "platform/net/NetThreads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "NetFutex.h"

namespace tl {
namespace {

using net::FutexWaitUntil;
using net::FutexWake;

// One body's completion, shared by the pooled thread running it and the caller's handle.
struct Job {
  std::function<void()> body;
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
};

class PooledThread final : public NetThread {
 public:
  explicit PooledThread(std::shared_ptr<Job> job) : job_(std::move(job)) {}
  ~PooledThread() override {
    if (!detached_) Join();
  }
  void Join() override {
    std::unique_lock lock(job_->mutex);
    job_->cv.wait(lock, [&] { return job_->done; });
  }
  void Detach() override { detached_ = true; }

 private:
  std::shared_ptr<Job> job_;
  bool detached_ = false;
};

// A sleeping thread's mailbox: Start hands it a body and wakes it with one call.
struct Sleeper {
  std::atomic<std::uint32_t> handed{0};
  std::shared_ptr<Job> job;  // written before `handed` is set
};

void RunJob(Job& job) {
  job.body();
  job.body = nullptr;
  {
    std::lock_guard lock(job.mutex);
    job.done = true;
  }
  job.cv.notify_all();
}

// Threads that finished a body sleep for a while, each on its own word, waiting for the next
// one instead of exiting: starting a short network exchange then costs one wake-up, not a
// thread creation and teardown (and no lock that the woken thread must take again). Nothing
// here spins. The pool lives until the process ends (a body may still be running then).
class SystemThreads final : public NetThreads {
 public:
  std::unique_ptr<NetThread> Start(std::function<void()> body) override {
    auto job = std::make_shared<Job>();
    job->body = std::move(body);
    std::shared_ptr<Sleeper> sleeper;
    {
      std::lock_guard lock(mutex_);
      if (!sleeping_.empty()) {
        sleeper = std::move(sleeping_.back());
        sleeping_.pop_back();
        sleeper->job = job;
        sleeper->handed.store(1, std::memory_order_release);
      }
    }
    if (sleeper) {
      FutexWake(sleeper->handed);
    } else {
      // Detached: the pool outlives every thread it starts.
      std::thread([this, job] { Run(job); }).detach();
    }
    return std::make_unique<PooledThread>(std::move(job));
  }

 private:
  static constexpr auto kIdleLinger = std::chrono::seconds(10);
  static constexpr std::size_t kMaxIdle = 4;

  void Run(std::shared_ptr<Job> job) {
    const auto self = std::make_shared<Sleeper>();
    for (;;) {
      RunJob(*job);
      job.reset();
      {
        std::lock_guard lock(mutex_);
        if (sleeping_.size() >= kMaxIdle) return;  // enough threads wait already
        self->handed.store(0, std::memory_order_relaxed);
        sleeping_.push_back(self);
      }
      const auto deadline = std::chrono::steady_clock::now() + kIdleLinger;
      while (self->handed.load(std::memory_order_acquire) == 0) {
        if (FutexWaitUntil(self->handed, 0, deadline)) continue;
        std::lock_guard lock(mutex_);
        if (self->handed.load(std::memory_order_acquire) != 0) break;  // handed one just now
        // Nothing to do for a while: leave.
        sleeping_.erase(std::find(sleeping_.begin(), sleeping_.end(), self));
        return;
      }
      job = std::move(self->job);
    }
  }

  std::mutex mutex_;
  std::vector<std::shared_ptr<Sleeper>> sleeping_;
};

}  // namespace

NetThreads& NetThreads::System() {
  static SystemThreads* threads = new SystemThreads;
  return *threads;
}

}  // namespace tl
