#pragma once
// Lets an animation drive drawing order: `siblingOrder` (animated) is rounded to the nearest
// index (ties to the even one) after the animators have run, and the object moves there among
// its siblings.
#include "platform/core/MonoBehaviour.h"

namespace tl {

class AnimateHierarchyOrder : public MonoBehaviour {
 public:
  float siblingOrder = 0.0f;

  void Awake() override;
  void LateUpdate() override { UpdateOrder(); }

  void UpdateOrder(int order);
  void UpdateOrder();
};

}  // namespace tl
