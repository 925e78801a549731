#pragma once
// Frame-stepped tasks: C++20 coroutines owned by a MonoBehaviour and resumed by the engine.
//
//   Task Blink(int times) {
//     for (int i = 0; i < times; ++i) {
//       Toggle();
//       co_await WaitForSeconds(0.5f);
//     }
//   }
//   TaskHandle h = StartCoroutine(Blink(3));  // the first step runs inside this call
//
// A task resumes:
// - WaitForNextFrame: after the Update calls of the next frame;
// - WaitForFixedUpdate: after the next fixed step's FixedUpdate calls and physics step (awaited
//   from inside a fixed step, that is the current step);
// - WaitForEndOfFrame: after rendering and the overlay pass of the current frame;
// - WaitForSeconds / WaitForSecondsRealtime: after Update in the first frame at which that much
//   scaled time (Time::time) / real time (Time::realtimeSinceStartup) has passed;
// - WaitUntil / WaitWhile: after Update in the first later frame whose check passes;
// - `co_await otherTask`: runs `otherTask` at once as part of this task, and goes on when it ends.
// A task stops when its handle is stopped, when its owner is destroyed, or when the owner's
// game object becomes inactive; disabling the behaviour alone does not stop it. A stopped task
// runs no further step. An exception escaping a step is logged naming the owner and the task
// ends.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace tl {

class MonoBehaviour;

namespace detail {
struct TaskState;
enum class WaitKind : std::uint8_t { None, NextFrame, FixedStep, EndOfFrame, Seconds, Realtime, Until };
// Queues the task for the given wait. `value` is seconds for the timed waits.
void TaskWait(TaskState* state, WaitKind kind, double value);
void TaskWaitUntil(TaskState* state, std::function<bool()> predicate);
void TaskSetLeaf(TaskState* state, std::coroutine_handle<> leaf);
}  // namespace detail

class Task {
 public:
  struct promise_type {
    detail::TaskState* state = nullptr;
    std::coroutine_handle<> continuation;  // the awaiting parent task, if any
    std::exception_ptr error;

    Task get_return_object() noexcept {
      return Task(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() noexcept = default;
  explicit Task(Handle h) noexcept : h_(h) {}
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      Destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Destroy(); }

  // False for a default-constructed or moved-from task.
  bool valid() const noexcept { return static_cast<bool>(h_); }
  bool done() const noexcept { return h_ && h_.done(); }

  // Awaiting a task runs it as part of the awaiting task.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
      child.promise().continuation = parent;
      child.promise().state = parent.promise().state;
      detail::TaskSetLeaf(parent.promise().state, child);
      return child;
    }
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() & noexcept { return Awaiter{h_}; }
  Awaiter operator co_await() && noexcept { return Awaiter{h_}; }

  // Hands the coroutine over (used by the engine's scheduler).
  Handle Release() noexcept { return std::exchange(h_, {}); }

 private:
  void Destroy() noexcept {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

inline std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  // A failed sub-task ends the whole task: the scheduler sees the error on the state.
  if (p.continuation && !p.error) {
    detail::TaskSetLeaf(p.state, p.continuation);
    return p.continuation;
  }
  return std::noop_coroutine();
}

// Identifies a started task. Empty when the task could not be started; a handle of a finished
// or stopped task stays non-empty but is no longer running.
class TaskHandle {
 public:
  TaskHandle() noexcept = default;
  TaskHandle(std::uint32_t slot, std::uint64_t serial) noexcept : slot_(slot), serial_(serial) {}

  explicit operator bool() const noexcept { return serial_ != 0; }
  bool empty() const noexcept { return serial_ == 0; }
  bool IsRunning() const noexcept;
  friend bool operator==(const TaskHandle& a, const TaskHandle& b) noexcept {
    return a.serial_ == b.serial_;
  }
  std::uint32_t slot() const noexcept { return slot_; }
  std::uint64_t serial() const noexcept { return serial_; }

 private:
  std::uint32_t slot_ = 0;
  std::uint64_t serial_ = 0;
};

namespace detail {
struct SimpleWait {
  WaitKind kind;
  double value;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const { TaskWait(h.promise().state, kind, value); }
  void await_resume() const noexcept {}
};
}  // namespace detail

struct WaitForNextFrame : detail::SimpleWait {
  WaitForNextFrame() noexcept : SimpleWait{detail::WaitKind::NextFrame, 0.0} {}
};
struct WaitForFixedUpdate : detail::SimpleWait {
  WaitForFixedUpdate() noexcept : SimpleWait{detail::WaitKind::FixedStep, 0.0} {}
};
struct WaitForEndOfFrame : detail::SimpleWait {
  WaitForEndOfFrame() noexcept : SimpleWait{detail::WaitKind::EndOfFrame, 0.0} {}
};
struct WaitForSeconds : detail::SimpleWait {
  explicit WaitForSeconds(float seconds) noexcept
      : SimpleWait{detail::WaitKind::Seconds, static_cast<double>(seconds)} {}
};
struct WaitForSecondsRealtime : detail::SimpleWait {
  explicit WaitForSecondsRealtime(float seconds) noexcept
      : SimpleWait{detail::WaitKind::Realtime, static_cast<double>(seconds)} {}
};
struct WaitUntil {
  std::function<bool()> predicate;
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) { detail::TaskWaitUntil(h.promise().state, std::move(predicate)); }
  void await_resume() const noexcept {}
};
struct WaitWhile {
  std::function<bool()> predicate;
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) {
    detail::TaskWaitUntil(h.promise().state, [p = std::move(predicate)] { return !p(); });
  }
  void await_resume() const noexcept {}
};

}  // namespace tl
