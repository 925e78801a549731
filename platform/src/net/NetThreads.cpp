#include "platform/net/NetThreads.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace tl {
namespace {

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

// Threads that finished a body sleep on a condition for a while, waiting for the next one,
// instead of exiting: starting a short network exchange then costs a wake-up, not a thread
// creation and teardown. Nothing here spins. The pool lives until the process ends (a body may
// still be running then).
class SystemThreads final : public NetThreads {
 public:
  std::unique_ptr<NetThread> Start(std::function<void()> body) override {
    auto job = std::make_shared<Job>();
    job->body = std::move(body);
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(job);
      // Waiting threads take queued bodies in turn; start another when they are too few.
      if (pending_.size() > static_cast<std::size_t>(idle_)) {
        try {
          // Detached: the pool outlives every thread it starts.
          std::thread([this] { Run(); }).detach();
        } catch (...) {
          pending_.pop_back();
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

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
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
      lock.unlock();
      job->body();
      job->body = nullptr;
      {
        std::lock_guard jobLock(job->mutex);
        job->done = true;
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
};

}  // namespace

NetThreads& NetThreads::System() {
  static SystemThreads* threads = new SystemThreads;
  return *threads;
}

}  // namespace tl
