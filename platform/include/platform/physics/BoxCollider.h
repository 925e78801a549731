#pragma once
#include "platform/physics/Collider.h"

namespace tl {

// Box of `size` around `center`, in the object's local frame.
class BoxCollider : public Collider {
 public:
  detail::ColliderVector3 center;
  detail::ColliderVector3 size{1.0f, 1.0f, 1.0f};

  BoxCollider() = default;
  BoxCollider(const BoxCollider&) = default;
  ShapeType shapeType() const override { return ShapeType::Box; }
  Vector3 shapeCenter() const override { return center; }
};

}  // namespace tl
