/*
 * Passes coroutine calls on to the engine, which keeps the tasks, and withdraws a dying behaviour
 * from the engine's records.
 */
#include "platform/core/MonoBehaviour.h"

#include "EngineImpl.h"

namespace tl {

using detail::EngineAccess;

MonoBehaviour::~MonoBehaviour() {
  // Normally done by the engine before deletion; this covers every other path.
  if (!core_.tasks.empty()) EngineAccess::StopAllTasks(this);
  // An index of 0 or more means a call list still holds a raw pointer to this behaviour, which
  // RunList would go on calling.
  if (core_.listIndex[0] >= 0 || core_.listIndex[1] >= 0 || core_.listIndex[2] >= 0 ||
      core_.listIndex[3] >= 0)
    EngineAccess::RemoveFromLists(this);
}

TaskHandle MonoBehaviour::StartCoroutine(Task task) {
  return EngineAccess::StartTask(this, std::move(task));
}

void MonoBehaviour::StopCoroutine(const TaskHandle& handle) {
  detail::TaskState* st = EngineAccess::FindTask(handle);
  // A handle that finds no task, or one owned by another behaviour, is ignored.
  if (st && st->owner == this) EngineAccess::StopTask(st);
}

void MonoBehaviour::StopAllCoroutines() { EngineAccess::StopAllTasks(this); }

}  // namespace tl
