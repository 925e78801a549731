#pragma once
// Base of the collision shapes. A collider lives in the physics world of the running engine
// from its creation to its destruction and follows its transform's world position, rotation
// and scale. It is seen by queries and contacts only while enabled and on an object that is
// active in the hierarchy. Trigger colliders report OnTriggerEnter / OnTriggerExit to the
// behaviours of both objects instead of blocking bodies.
#include <cstdint>
#include <memory>

#include "platform/Bounds.h"
#include "platform/Component.h"
#include "platform/Physics.h"

namespace tl {

class Rigidbody;
namespace physics {
class World;
struct ColliderEntry;
}  // namespace physics

class Collider : public Component {
 public:
  bool isTrigger = false;

  ~Collider() override;

  bool enabled() const noexcept { return enabled_; }
  void set_enabled(bool value) noexcept { enabled_ = value; }

  // World-space box around the collider (empty at the transform's position while it is not
  // in the world).
  Bounds bounds() const;
  // The rigid body on this object or the nearest ancestor, or null.
  Ref<Rigidbody> attachedRigidbody() const;
  // Nearest point of the collider to `position` (the point itself when inside).
  Vector3 ClosestPoint(Vector3 position) const;
  // Ray test against this collider alone.
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

  // Shape description in the collider's local frame (before the transform's scale).
  enum class ShapeType { Box, Sphere, Capsule };
  virtual ShapeType shapeType() const = 0;
  virtual Vector3 shapeCenter() const = 0;

 protected:
  Collider();
  Collider(const Collider& other);

 private:
  friend class physics::World;
  bool enabled_ = true;
  std::shared_ptr<physics::World> world_;
  physics::ColliderEntry* entry_ = nullptr;
};

}  // namespace tl
