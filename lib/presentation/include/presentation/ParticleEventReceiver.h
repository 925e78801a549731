#pragma once
// Raises `onEnd` once its effect's particles have played out, each time the effect is activated;
// deactivating it first cancels the pending wait. Code listeners run first, then the calls wired
// in the scene data.
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Task.h"
#include "platform/ui/PersistentCall.h"

namespace tl {

class ParticleEventReceiver : public MonoBehaviour {
 public:
  PersistentEvent<> onEnd;
  float interval = 0.0f;  // seconds; raised to the particles' start lifetime when created
  TaskHandle endTask;

  PersistentEvent<>& OnEnd() { return onEnd; }
  float Interval() const { return interval; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};

// Sets the sorting order of the particle renderer on its object when created.
class ParticleSortingOrder : public MonoBehaviour {
 public:
  int sortingOrder = 0;
  void Awake() override;
};

}  // namespace tl
