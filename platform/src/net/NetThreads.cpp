#include "platform/net/NetThreads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace tl {
namespace {

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// One body's completion, shared by the pooled thread running it and the caller's handle.
struct Job {
  std::function<void()> body;
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::atomic<bool> finished{false};  // same as done, readable without the lock
};

class PooledThread final : public NetThread {
 public:
  explicit PooledThread(std::shared_ptr<Job> job) : job_(std::move(job)) {}
  ~PooledThread() override { Join(); }
  void Join() override {
    // A body usually ends right after what the caller waited for: look a few times before
    // sleeping on the condition.
    for (int i = 0; i < 64; ++i) {
      if (job_->finished.load(std::memory_order_acquire)) return;
      std::this_thread::yield();
    }
    std::unique_lock lock(job_->mutex);
    job_->cv.wait(lock, [&] { return job_->done; });
  }

 private:
  std::shared_ptr<Job> job_;
};

// Threads that finished a body wait a while for the next one instead of exiting: starting a
// short network exchange then costs a wake-up, not a thread creation and teardown. The pool
// lives until the process ends (a body may still be running then).
class SystemThreads final : public NetThreads {
 public:
  std::unique_ptr<NetThread> Start(std::function<void()> body) override {
    auto job = std::make_shared<Job>();
    job->body = std::move(body);
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(job);
      queued_.fetch_add(1, std::memory_order_release);
      // Waiting threads take queued bodies in turn; start another when they are too few.
      if (pending_.size() > static_cast<std::size_t>(idle_)) {
        try {
          // Detached: the pool outlives every thread it starts.
          std::thread([this] { Run(); }).detach();
        } catch (...) {
          pending_.pop_back();
          queued_.fetch_sub(1, std::memory_order_release);
          throw;
        }
      }
    }
    cv_.notify_one();
    return std::make_unique<PooledThread>(std::move(job));
  }

 private:
  static constexpr auto kIdleLinger = std::chrono::seconds(10);
  static constexpr int kMaxIdle = 4;
  static constexpr auto kSpin = std::chrono::microseconds(200);

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (pending_.empty()) {
        // Exchanges tend to come in runs: stay awake a moment for the next body before
        // sleeping, which saves the wake-up of a parked thread.
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + kSpin;
        while (queued_.load(std::memory_order_acquire) == 0 &&
               std::chrono::steady_clock::now() < until) {
          CpuRelax();
        }
        lock.lock();
      }
      while (pending_.empty()) {
        if (idle_ >= kMaxIdle) break;
        ++idle_;
        const bool woken = cv_.wait_for(lock, kIdleLinger, [&] { return !pending_.empty(); });
        --idle_;
        if (!woken) break;
      }
      if (pending_.empty()) {
        // Nothing to do for a while (or enough threads wait already): leave.
        return;
      }
      std::shared_ptr<Job> job = std::move(pending_.front());
      pending_.pop_front();
      queued_.fetch_sub(1, std::memory_order_release);
      lock.unlock();
      job->body();
      job->body = nullptr;
      {
        std::lock_guard jobLock(job->mutex);
        job->done = true;
        job->finished.store(true, std::memory_order_release);
      }
      job->cv.notify_all();
      job.reset();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::list<std::shared_ptr<Job>> pending_;
  int idle_ = 0;
  std::atomic<int> queued_{0};  // pending_.size(), for the lock-free look while spinning
};

}  // namespace

NetThreads& NetThreads::System() {
  static SystemThreads* threads = new SystemThreads;
  return *threads;
}

}  // namespace tl
