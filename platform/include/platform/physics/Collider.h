#pragma once
// Base of the collision shapes. A collider lives in the physics world of the running engine
// from its creation to its destruction and follows its transform's world position, rotation
// and scale. It is seen by queries and contacts only while enabled and on an object that is
// active in the hierarchy. Trigger colliders report OnTriggerEnter / OnTriggerExit to the
// behaviours of both objects instead of blocking bodies.
#include <cstdint>
#include <memory>

#include "platform/core/Component.h"
#include "platform/math/Bounds.h"
#include "platform/physics/Physics.h"

namespace tl {

class Rigidbody;
namespace physics {
class World;
struct ColliderEntry;
}  // namespace physics

namespace detail {
// Counts writes of collider shape fields and trigger flags; when it moved since the physics
// world's last look, the world re-reads every collider once (such writes are rare: set-up and
// editing), so that the per-query sync only has to visit transforms that changed.
std::uint64_t& ColliderFieldEpoch() noexcept;

// A collider field that reads like its value and counts its writes.
template <class T>
class ColliderValue {
 public:
  constexpr ColliderValue() = default;
  constexpr ColliderValue(T v) noexcept : v_(v) {}  // NOLINT: reads and writes like a T
  constexpr ColliderValue(const ColliderValue&) = default;
  ColliderValue& operator=(const ColliderValue& o) noexcept {
    v_ = o.v_;
    ++ColliderFieldEpoch();
    return *this;
  }
  ColliderValue& operator=(T v) noexcept {
    v_ = v;
    ++ColliderFieldEpoch();
    return *this;
  }
  constexpr operator T() const noexcept { return v_; }  // NOLINT
  constexpr T get() const noexcept { return v_; }

 private:
  T v_{};
};

// A Vector3 collider field; writes through the whole value are counted (component writes such as
// `size.x = 2` are not: assign the vector).
struct ColliderVector3 : Vector3 {
  using Vector3::Vector3;
  constexpr ColliderVector3() = default;
  constexpr ColliderVector3(const Vector3& v) noexcept : Vector3(v) {}  // NOLINT
  constexpr ColliderVector3(const ColliderVector3&) = default;
  ColliderVector3& operator=(const ColliderVector3& o) noexcept {
    Vector3::operator=(o);
    ++ColliderFieldEpoch();
    return *this;
  }
};
}  // namespace detail

class Collider : public Component {
 public:
  detail::ColliderValue<bool> isTrigger = false;

  ~Collider() override;

  bool enabled() const noexcept { return enabled_; }
  void set_enabled(bool value) noexcept;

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
