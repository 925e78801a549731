/*
 * Registers a collider with the physics world that is current when it is constructed or copied,
 * and answers questions about that one collider. The bounds come from geometry the world keeps,
 * after a sync; ClosestPoint and Raycast work the shape out afresh from the transform and so need
 * no sync.
 */
#include "platform/physics/Collider.h"

#include "PhysicsWorld.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"

namespace tl {

Collider::Collider() : world_(physics::World::Current()) { entry_ = world_->AddCollider(this); }

Collider::Collider(const Collider& other)
    : Component(other), isTrigger(other.isTrigger), enabled_(other.enabled_),
      world_(physics::World::Current()) {
  entry_ = world_->AddCollider(this);
}

namespace detail {
std::uint64_t& ColliderFieldEpoch() noexcept {
  static std::uint64_t epoch = 0;
  return epoch;
}
}  // namespace detail

void Collider::set_enabled(bool value) noexcept {
  if (enabled_ == value) return;
  enabled_ = value;
  // The world learns of the switch through the transform's change mark; the next sync that covers
  // this collider then adds it or takes it out.
  if (GameObject* go = gameObjectPtr()) go->transformPtr()->MarkChanged();
}

Collider::~Collider() {
  if (entry_) world_->RemoveCollider(entry_);
}

Ref<Rigidbody> Collider::attachedRigidbody() const {
  GameObject* go = gameObjectPtr();
  return go ? go->GetComponentInParent<Rigidbody>(true) : Ref<Rigidbody>();
}

Bounds Collider::bounds() const {
  GameObject* go = gameObjectPtr();
  if (!go) return {};
  if (entry_ && entry_->inWorld) {
    world_->SyncColliders();
    // Asked again because the sync itself may take the collider out, for instance when its object
    // was deactivated.
    if (entry_->inWorld) return entry_->geometry.WorldBounds();
  }
  Bounds b;
  b.center = go->transformPtr()->position();
  return b;
}

Vector3 Collider::ClosestPoint(Vector3 position) const {
  GameObject* go = gameObjectPtr();
  if (!go) return position;
  physics::ShapeGeometry g = physics::GeometryOf(*this, physics::WorldPoseOf(go->transformPtr()));
  return g.ClosestPoint(position);
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  GameObject* go = gameObjectPtr();
  if (!go || !enabled_ || !go->activeInHierarchy()) return false;
  if (!(maxDistance > 0.0f) || ray.direction.sqrMagnitude() == 0.0f) return false;
  physics::ShapeGeometry g = physics::GeometryOf(*this, physics::WorldPoseOf(go->transformPtr()));
  float t;
  Vector3 n;
  // Normalized so that maxDistance and hit.distance are world lengths, whatever the length of
  // ray.direction.
  Vector3 dir = ray.direction.normalized();
  if (!g.Raycast(ray.origin, dir, maxDistance, t, n)) return false;
  hit.distance = t;
  hit.point = ray.origin + dir * t;
  hit.normal = n;
  hit.collider = Ref<Collider>(const_cast<Collider*>(this));
  return true;
}

}  // namespace tl
