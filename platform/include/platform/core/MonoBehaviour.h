#pragma once
// Base of scripted components: lifecycle callbacks and frame-stepped tasks.
//
// Lifecycle of a component on an object that is active in the hierarchy:
//   Awake (once, when added or when its object first becomes active), OnEnable (each time it
//   becomes live: enabled and active in the hierarchy), Start (once, at the beginning of the
//   first frame after it became live, before its first FixedUpdate/Update), FixedUpdate per fixed
//   step, Update and LateUpdate per frame, OnGUI in the overlay pass, OnDisable (each time it
//   stops being live), OnDestroy (once, if Awake ran). OnApplicationPause(bool) and
//   OnApplicationQuit reach every awake component.
// Only the per-frame callbacks that a class overrides are called every frame. An exception
// escaping a callback is logged as an error naming the class and the callback; the rest of that
// callback is skipped and the frame goes on.
// A class that overrides OnDestroy of a base that also has one (such as SceneSingleton) calls
// the base version.
#include <cstdint>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Task.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace tl {

class Collider;

namespace detail {
struct BehaviourCore {
  std::int32_t listIndex[4] = {-1, -1, -1, -1};  // slots in the per-frame call lists
  std::vector<TaskState*> tasks;                  // running tasks owned by this behaviour
  bool awoken = false;
  bool started = false;
  bool startQueued = false;
  bool live = false;  // OnEnable ran and OnDisable has not
  bool destroyed = false;
};
}  // namespace detail

class MonoBehaviour : public Behaviour {
 public:
  MonoBehaviour() = default;
  // Copies the fields of the class; the engine state of the copy starts fresh.
  MonoBehaviour(const MonoBehaviour& other) : Behaviour(other) {}
  ~MonoBehaviour() override;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnGUI() {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationQuit() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Physics contacts with trigger colliders, delivered in the fixed step to every behaviour of
  // both objects; `other` is the collider of the other object.
  virtual void OnTriggerEnter(Ref<Collider> other) {}
  virtual void OnTriggerExit(Ref<Collider> other) {}

  // Starts a task owned by this behaviour; its first step runs inside this call. On an object
  // that is not active in the hierarchy (or a destroyed behaviour, or an invalid task) nothing
  // runs, an error is logged and the handle is empty.
  TaskHandle StartCoroutine(Task task);
  // Stops a task this behaviour started; empty or finished handles are ignored.
  void StopCoroutine(const TaskHandle& handle);
  void StopAllCoroutines();
  // Number of tasks of this behaviour still running.
  std::size_t runningTaskCount() const noexcept { return core_.tasks.size(); }

 private:
  friend struct detail::EngineAccess;
  detail::BehaviourCore core_;
};

}  // namespace tl
