#pragma once
#include "platform/core/MonoBehaviour.h"
#include "platform/physics/Collider.h"

namespace tl {

// A bullet flying straight along its lane until its first contact.
class Shot : public MonoBehaviour {
 public:
  Ref<Transform> _trn;
  int tier = 0;
  int damage = 0;
  float speed = 0.0f;
  bool isActive = false;

  void SetShot(int tier, int damage, float speed);
  void Update() override;
  void OnTriggerEnter(Ref<Collider> other) override;
};

}  // namespace tl
