#pragma once
#include "platform/physics/Collider.h"

namespace tl {

// Capsule around `center` along local axis `direction` (0 = x, 1 = y, 2 = z); `height` is the
// total length including both caps (at least 2 × radius).
class CapsuleCollider : public Collider {
 public:
  detail::ColliderVector3 center;
  detail::ColliderValue<float> radius = 0.5f;
  detail::ColliderValue<float> height = 2.0f;
  detail::ColliderValue<int> direction = 1;

  CapsuleCollider() = default;
  CapsuleCollider(const CapsuleCollider&) = default;
  ShapeType shapeType() const override { return ShapeType::Capsule; }
  Vector3 shapeCenter() const override { return center; }
};

}  // namespace tl
