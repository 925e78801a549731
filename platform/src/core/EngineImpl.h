#pragma once
#include <algorithm>
// Engine internals shared by the core sources.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Task.h"
#include "platform/core/Transform.h"

namespace tl::detail {

struct TaskState {
  Task::Handle root;
  Task::Handle leaf;  // innermost running sub-task
  MonoBehaviour* owner = nullptr;
  std::uint64_t serial = 0;
  std::uint32_t slot = 0;
  WaitKind kind = WaitKind::None;
  bool running = false;
  bool stopped = false;
  std::int32_t queue = -1;  // wait queue holding this task, -1 for none
  std::int32_t buffer = 0;
  std::uint32_t index = 0;
  std::uint32_t ownerIndex = 0;
  std::int64_t stampFrame = 0;
  double deadline = 0.0;
  std::function<bool()> predicate;
};

// Two buffers: tasks registering while a buffer is being processed go to the other one.
struct WaitQueue {
  std::vector<TaskState*> buf[2];
  int active = 0;
};

enum QueueId { kQueueFrame = 0, kQueueFixed = 1, kQueueEndOfFrame = 2, kQueueCount = 3 };
enum ListId { kListUpdate = 0, kListLateUpdate = 1, kListFixedUpdate = 2, kListOnGUI = 3, kListCount = 4 };

// Handles of a template tree mapped to those of its copy: a sorted list, filled once per
// copy and then only looked up (a copy holds a handful of objects).
struct CloneMap {
  std::vector<std::pair<RefBlock*, RefBlock*>> blocks;
  void Sort() { std::sort(blocks.begin(), blocks.end()); }
  RefBlock* Find(RefBlock* from) const {
    auto it = std::lower_bound(blocks.begin(), blocks.end(), from,
                               [](const auto& entry, RefBlock* key) { return entry.first < key; });
    return it != blocks.end() && it->first == from ? it->second : nullptr;
  }
};

// Sum of doubles with the rounding error carried along, so that e.g. sixty frames of 1/60 s
// add up to exactly one second.
struct PreciseClock {
  double sum = 0.0;
  double carry = 0.0;
  void Add(double v) {
    double t = sum + v;
    if (std::abs(sum) >= std::abs(v))
      carry += (sum - t) + v;
    else
      carry += (v - t) + sum;
    sum = t;
  }
  double value() const { return sum + carry; }
};

struct SystemEntry {
  int id;
  std::string name;
  std::function<void()> callback;
  int order;
  std::uint64_t seq;
  bool removed = false;
};

constexpr int kPhaseCount = 9;

struct EngineImpl {
  std::uint64_t generation = 0;

  // Clocks.
  double unscaledDelta = 0.0;
  double delta = 0.0;
  double smoothDelta = 0.0;
  bool haveSmooth = false;
  PreciseClock realClock, timeClock, unscaledClock, fixedClock;
  double accumulator = 0.0;
  float timeScale = 1.0f;
  float fixedDelta = 0.02f;
  float maxDelta = 1.0f / 3.0f;
  std::int64_t frameCount = 0;
  bool inFrame = false;
  bool inFixed = false;
  bool shuttingDown = false;

  // World: game objects in creation order (null where destroyed), engine assets.
  std::vector<GameObject*> objects;
  std::size_t liveObjects = 0;
  std::size_t deadSlots = 0;
  std::vector<std::unique_ptr<Object>> assets;

  // Per-frame call lists of live, started behaviours that override the callback.
  std::vector<MonoBehaviour*> lists[kListCount];
  int listDepth[kListCount] = {0, 0, 0, 0};
  bool listDirty[kListCount] = {false, false, false, false};
  std::vector<Ref<MonoBehaviour>> startQueue, startWork;

  // Destruction.
  std::vector<Ref<Object>> pendingDestroy, destroyWork;
  struct Delayed {
    double due;
    Ref<Object> target;
  };
  std::vector<Delayed> delayedDestroy;

  // Tasks.
  std::vector<std::unique_ptr<TaskState>> taskSlots;
  std::vector<std::uint32_t> freeTaskSlots;
  WaitQueue queues[kQueueCount];
  std::size_t runningTasks = 0;

  // Systems.
  std::vector<SystemEntry> systems[kPhaseCount];
  int systemDepth[kPhaseCount] = {};
  bool systemDirty[kPhaseCount] = {};
  int nextSystemId = 1;
  std::uint64_t systemSeq = 0;

  // Scenes.
  std::map<std::string, SceneManager::Builder, std::less<>> scenes;
  std::string activeScene;
  bool sceneLoaded = false;
  std::optional<std::string> pendingScene;

  // Application.
  int targetFrameRate = -1;
  bool paused = false;
  bool focused = true;
  bool quitting = false;
  bool showingSplash = false;
};

// Private access to the core classes for the engine's own code.
struct EngineAccess {
  static EngineImpl& E();

  // Invokes a callback of a component, logging an escaping exception.
  template <class F>
  static void Guard(const Object* who, const char* callback, F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      LogCallbackError(who, callback, e.what());
    } catch (...) {
      LogCallbackError(who, callback, "unknown exception");
    }
  }
  static void LogCallbackError(const Object* who, const char* callback, const char* what);

  // Objects.
  static GameObject* NewGameObject(std::string name);
  static void RegisterObject(GameObject* go);
  static void SetSceneIndex(GameObject* go, int index) { go->sceneIndex_ = index; }
  static int SceneIndex(const GameObject* go) { return go->sceneIndex_; }
  static void MarkPersistent(GameObject* go) { go->persistent_ = true; }
  static bool IsDestroying(const GameObject* go) { return go->destroying_; }
  static const std::vector<std::unique_ptr<Component>>& Components(const GameObject* go) {
    return go->components_;
  }
  static void AttachComponent(GameObject* go, std::unique_ptr<Component> c,
                              const ComponentTypeInfo* info);
  static void RefreshActive(GameObject* go);
  static void ActivateBehaviour(MonoBehaviour* m);
  static void BecomeLive(MonoBehaviour* m);
  static void BecomeNotLive(MonoBehaviour* m);
  static void AddToLists(MonoBehaviour* m);
  static void RemoveFromLists(MonoBehaviour* m);
  static void CompactList(int list);
  static void SetBehaviourEnabled(Behaviour* b, bool value);

  // Destruction.
  static void DestroyNow(Object* o);
  static void DestroyGameObjectNow(GameObject* go);
  static void DestroyComponentNow(Component* c);
  static void DestroyAll(bool keepPersistent);

  // Instantiate.
  static GameObject* CloneTree(GameObject* original, const Vector3* position,
                               const Quaternion* rotation, Transform* parent, bool worldSpace,
                               std::vector<GameObject*>* copies);

  // Hierarchy.
  static void CollectTree(GameObject* root, std::vector<GameObject*>& out);
  static void Reparent(Transform* t, Transform* parent, int index = -1);

  // Tasks.
  static TaskHandle StartTask(MonoBehaviour* owner, Task task);
  static void ResumeTask(TaskState* st);
  static void StopTask(TaskState* st);
  static void FreeTask(TaskState* st);
  static void Unqueue(TaskState* st);
  static void ProcessQueue(int queue);
  static void StopAllTasks(MonoBehaviour* m);
  static TaskState* FindTask(const TaskHandle& h);

  // Frame.
  static void RunList(int list, void (MonoBehaviour::*fn)(), const char* name);
  static void RunSystems(EnginePhase phase);
  static void RunStarts();
  static void ProcessDestroys();
  // Only the Destroy calls already requested (no delayed ones).
  static void ProcessPendingDestroys();
  static void ApplySceneLoad(const std::string& name);
  static void Shutdown();

  static void BroadcastPause(bool paused);
  static void BroadcastQuit();
};

}  // namespace tl::detail
