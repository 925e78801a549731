#pragma once
#include "platform/physics/Collider.h"

namespace tl {

// Sphere of `radius` around `center`; under a non-uniform scale the largest axis scale
// applies.
class SphereCollider : public Collider {
 public:
  detail::ColliderVector3 center;
  detail::ColliderValue<float> radius = 0.5f;

  SphereCollider() = default;
  SphereCollider(const SphereCollider&) = default;
  ShapeType shapeType() const override { return ShapeType::Sphere; }
  Vector3 shapeCenter() const override { return center; }
};

}  // namespace tl
