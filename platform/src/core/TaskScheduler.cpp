// The scheduler of frame-stepped tasks: task records are pooled in slots; wait queues hold the
// records of suspended tasks and are processed at fixed points of the frame.
#include "EngineImpl.h"
#include "platform/core/Debug.h"

namespace tl {
namespace detail {
namespace {

std::uint64_t g_taskSerial = 0;  // global, so handles never match a task of another engine

// Reuses a freed slot before growing the pool. The fresh serial tells tenants of one slot apart:
// after slot 3 passes from serial 7 to 8, a handle (3, 7) no longer matches.
TaskState* NewState(EngineImpl& e) {
  std::uint32_t slot;
  if (!e.freeTaskSlots.empty()) {
    slot = e.freeTaskSlots.back();
    e.freeTaskSlots.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(e.taskSlots.size());
    e.taskSlots.push_back(std::make_unique<TaskState>());
  }
  TaskState* st = e.taskSlots[slot].get();
  *st = TaskState{};
  st->slot = slot;
  st->serial = ++g_taskSerial;
  return st;
}

double CurrentTime(const EngineImpl& e) {
  return e.inFixed ? e.fixedClock.value() : e.timeClock.value();
}

// Tolerance in seconds for rounding in the clocks: a time of 0.99999995 already meets a deadline
// of 1.0.
constexpr double kTimeSlack = 1e-7;

}  // namespace

// Files the suspended task in the active buffer of the queue for its wait kind. Queue, buffer and
// index are stored in the record so that Unqueue can find the entry without a search.
void TaskWait(TaskState* st, WaitKind kind, double value) {
  if (!st || st->stopped) return;
  auto& e = EngineAccess::E();
  st->kind = kind;
  st->stampFrame = e.frameCount;
  int q = kQueueFrame;
  switch (kind) {
    case WaitKind::Seconds: st->deadline = CurrentTime(e) + value; break;
    case WaitKind::Realtime: st->deadline = e.realClock.value() + value; break;
    case WaitKind::FixedStep: q = kQueueFixed; break;
    case WaitKind::EndOfFrame: q = kQueueEndOfFrame; break;
    default: break;
  }
  WaitQueue& Q = e.queues[q];
  auto& buf = Q.buf[Q.active];
  st->queue = q;
  st->buffer = Q.active;
  st->index = static_cast<std::uint32_t>(buf.size());
  buf.push_back(st);
}

void TaskWaitUntil(TaskState* st, std::function<bool()> predicate) {
  if (!st || st->stopped) return;
  // Must be in place before the task is queued, because ProcessQueue calls it without checking
  // that it is set.
  st->predicate = std::move(predicate);
  TaskWait(st, WaitKind::Until, 0.0);
}

// The leaf is the innermost coroutine of a nested chain, the one that ResumeTask continues; the
// root stays the frame that FreeTask destroys.
void TaskSetLeaf(TaskState* st, std::coroutine_handle<> leaf) {
  if (st) st->leaf = Task::Handle::from_address(leaf.address());
}

TaskHandle EngineAccess::StartTask(MonoBehaviour* owner, Task task) {
  if (!task.valid() || task.done()) {
    Debug::LogError("StartCoroutine on '" + owner->name() + "': the task is empty or finished");
    return {};
  }
  if (owner->core_.destroyed || !owner->gameObject_ || !owner->gameObject_->activeInHierarchy_) {
    Debug::LogError("Coroutine couldn't be started because the game object '" + owner->name() +
                    "' is inactive!");
    return {};
  }
  auto& e = E();
  if (e.shuttingDown) return {};
  // From here the record owns the coroutine frame; on the earlier returns it stays with the task
  // argument.
  Task::Handle h = task.Release();
  TaskState* st = NewState(e);
  st->root = st->leaf = h;
  st->owner = owner;
  h.promise().state = st;
  st->ownerIndex = static_cast<std::uint32_t>(owner->core_.tasks.size());
  owner->core_.tasks.push_back(st);
  ++e.runningTasks;
  // Built before the first resume, which runs the task up to its first wait and may already finish
  // it. FreeTask then zeroes the serial, and the returned handle simply reports not running.
  TaskHandle handle(st->slot, st->serial);
  ResumeTask(st);
  return handle;
}

void EngineAccess::ResumeTask(TaskState* st) {
  st->running = true;
  st->kind = WaitKind::None;
  st->leaf.resume();
  st->running = false;
  // Stopped from inside its own step: StopTask could not destroy a frame that was executing, so
  // the release happens here.
  if (st->stopped) {
    FreeTask(st);
    return;
  }
  Task::Handle leaf = st->leaf;
  if (leaf.done()) {
    // The task finished, or a step threw (the failing sub-task keeps the error).
    if (leaf.promise().error) {
      const Object* owner = st->owner;
      try {
        std::rethrow_exception(leaf.promise().error);
      } catch (const std::exception& ex) {
        LogCallbackError(owner, "Coroutine", ex.what());
      } catch (...) {
        LogCallbackError(owner, "Coroutine", "unknown exception");
      }
    }
    StopTask(st);
  }
}

void EngineAccess::Unqueue(TaskState* st) {
  if (st->queue < 0) return;
  auto& Q = E().queues[st->queue];
  // Nulls the entry instead of erasing it, which keeps the stored indices of the other tasks valid
  // and lets a running ProcessQueue loop skip it.
  Q.buf[st->buffer][st->index] = nullptr;
  st->queue = -1;
}

void EngineAccess::StopTask(TaskState* st) {
  if (st->stopped) return;
  st->stopped = true;
  Unqueue(st);
  if (MonoBehaviour* o = st->owner) {
    auto& v = o->core_.tasks;
    TaskState* last = v.back();
    // Swap-remove from the owner's list: stopping A in [A, B, C] moves C to index 0 and gives it
    // ownerIndex 0. For the last entry this is a self-assignment.
    v[st->ownerIndex] = last;
    last->ownerIndex = st->ownerIndex;
    v.pop_back();
    st->owner = nullptr;
  }
  --E().runningTasks;
  if (!st->running) FreeTask(st);
}

void EngineAccess::FreeTask(TaskState* st) {
  if (!st->root) return;
  // The queue entry is gone before the coroutine frame is destroyed.
  Unqueue(st);
  // The record is emptied and its slot released before destroy() runs, since destructors in the
  // frame may start or stop tasks. The predicate moves to a local for the same reason and dies on
  // return.
  Task::Handle root = st->root;
  st->root = {};
  st->leaf = {};
  st->serial = 0;
  std::function<bool()> predicate = std::move(st->predicate);
  st->predicate = nullptr;
  E().freeTaskSlots.push_back(st->slot);
  if (root) root.destroy();
}

void EngineAccess::StopAllTasks(MonoBehaviour* m) {
  auto& v = m->core_.tasks;
  while (!v.empty()) StopTask(v.back());
}

TaskState* EngineAccess::FindTask(const TaskHandle& h) {
  if (!h) return nullptr;
  auto& e = E();
  if (h.slot() >= e.taskSlots.size()) return nullptr;
  TaskState* st = e.taskSlots[h.slot()].get();
  return st->serial == h.serial() && !st->stopped ? st : nullptr;
}

void EngineAccess::ProcessQueue(int q) {
  auto& e = E();
  WaitQueue& Q = e.queues[q];
  const int b = Q.active;
  auto& buf = Q.buf[b];
  if (buf.empty()) return;
  // Flipping the buffers sends waits registered by resumed tasks to the other one, so buf does not
  // grow under the loop and no task runs twice in a pass.
  Q.active ^= 1;
  const double now = e.timeClock.value();
  const double real = e.realClock.value();
  for (std::size_t i = 0; i < buf.size(); ++i) {
    TaskState* st = buf[i];
    if (!st) continue;
    bool ready = true;
    if (q == kQueueFrame) {
      if (st->stampFrame >= e.frameCount) {
        ready = false;  // registered during this frame: not before the next one
      } else if (st->kind == WaitKind::Seconds) {
        ready = now + kTimeSlack >= st->deadline;
      } else if (st->kind == WaitKind::Realtime) {
        ready = real + kTimeSlack >= st->deadline;
      } else if (st->kind == WaitKind::Until) {
        st->running = true;  // a stop from inside the check is applied after it
        try {
          ready = st->predicate();
        } catch (const std::exception& ex) {
          LogCallbackError(st->owner, "WaitUntil", ex.what());
          st->running = false;
          if (st->stopped)
            FreeTask(st);
          else
            StopTask(st);
          continue;
        }
        st->running = false;
        if (st->stopped) {
          FreeTask(st);
          continue;
        }
      }
    }
    if (!ready) {
      // Still waiting: carried over to the other buffer, in order with the tasks that queue
      // themselves again during this pass.
      auto& next = Q.buf[Q.active];
      st->buffer = Q.active;
      st->index = static_cast<std::uint32_t>(next.size());
      next.push_back(st);
      continue;
    }
    // Marks the entry as consumed, so that a stop during the step does not touch the queue; a new
    // wait sets it again.
    st->queue = -1;
    ResumeTask(st);
  }
  buf.clear();
}

}  // namespace detail

bool TaskHandle::IsRunning() const noexcept { return detail::EngineAccess::FindTask(*this) != nullptr; }

}  // namespace tl
