/*
 * Front door to the physics world: the calls go to the world that is current at that moment, and
 * its hits are turned into RaycastHit records. The overloads that take a Ray unpack it and share
 * the same paths. The world brings colliders on the asked layers up to date before it tests a
 * valid query, so callers need no SyncTransforms first. Layer pairs that ignore each other are
 * bits in one shared matrix.
 */
#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "PhysicsWorld.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace tl {
namespace {

// h.entry is followed without a check, so this may be called only on a hit the world has filled
// in.
RaycastHit ToHit(const physics::World::Hit& h) {
  RaycastHit r;
  r.point = h.point;
  r.normal = h.normal;
  r.distance = h.distance;
  r.collider = Ref<Collider>(h.entry->collider);
  return r;
}

std::vector<RaycastHit> ToHits(const std::vector<physics::World::Hit>& hits) {
  std::vector<RaycastHit> out;
  out.reserve(hits.size());
  for (const auto& h : hits) out.push_back(ToHit(h));
  return out;
}

}  // namespace

Ref<Transform> RaycastHit::transform() const {
  return collider ? collider->transform() : Ref<Transform>();
}

Ref<Rigidbody> RaycastHit::rigidbody() const {
  return collider ? collider->attachedRigidbody() : Ref<Rigidbody>();
}

// The plane holds the points where Dot(normal, p) + distance is 0. From y = 5 straight down onto
// the ground plane, vdot is -1 and ndot is -5, so enter is 5.
bool Plane::Raycast(const Ray& ray, float& enter) const {
  float vdot = Vector3::Dot(ray.direction, normal);
  float ndot = -Vector3::Dot(ray.origin, normal) - distance;
  if (std::fabs(vdot) < 1e-12f) {
    enter = 0.0f;
    return false;
  }
  // Counted in lengths of ray.direction, so it is a distance only for a unit direction. A plane
  // behind the ray stores a negative value and returns false; a start on the plane gives 0 and
  // false.
  enter = ndot / vdot;
  return enter > 0.0f;
}

// On a miss `hit` keeps what it held before.
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                      int layerMask, bool hitTriggers) {
  physics::World::Hit h;
  if (!physics::World::Current()->RaycastClosest(origin, direction, maxDistance, layerMask,
                                                 hitTriggers, h))
    return false;
  hit = ToHit(h);
  return true;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                      bool hitTriggers) {
  physics::World::Hit h;
  return physics::World::Current()->RaycastClosest(origin, direction, maxDistance, layerMask,
                                                   hitTriggers, h);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      bool hitTriggers) {
  return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, hitTriggers);
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask, bool hitTriggers) {
  return Raycast(ray.origin, ray.direction, maxDistance, layerMask, hitTriggers);
}

// Hits come nearest first; at equal distance the collider that was added to the world earlier goes
// first.
std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            int layerMask, bool hitTriggers) {
  std::vector<physics::World::Hit> hits;
  physics::World::Current()->RaycastAll(origin, direction, maxDistance, layerMask, hitTriggers, hits);
  return ToHits(hits);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            bool hitTriggers) {
  return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, hitTriggers);
}

int Physics::RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance,
                             int layerMask, bool hitTriggers) {
  std::vector<physics::World::Hit> hits;
  physics::World::Current()->RaycastAll(ray.origin, ray.direction, maxDistance, layerMask,
                                        hitTriggers, hits);
  // The hits are already sorted, so a span that is too small keeps the nearest ones. The returned
  // count never exceeds the span's size.
  std::size_t n = std::min(hits.size(), results.size());
  for (std::size_t i = 0; i < n; ++i) results[i] = ToHit(hits[i]);
  return static_cast<int>(n);
}

std::vector<RaycastHit> Physics::SphereCastAll(Vector3 origin, float radius, Vector3 direction,
                                               float maxDistance, int layerMask, bool hitTriggers) {
  // The negated comparison also catches NaN; infinity needs its own test.
  if (!(radius > 0.0f) || !std::isfinite(radius))
    throw std::invalid_argument("Physics::SphereCastAll: radius must be positive");
  std::vector<physics::World::Hit> hits;
  physics::World::Current()->SphereCastAll(origin, radius, direction, maxDistance, layerMask,
                                           hitTriggers, hits);
  return ToHits(hits);
}

std::vector<RaycastHit> Physics::SphereCastAll(const Ray& ray, float radius, float maxDistance,
                                               int layerMask, bool hitTriggers) {
  return SphereCastAll(ray.origin, radius, ray.direction, maxDistance, layerMask, hitTriggers);
}

// Runs the full cast and takes the front of the sorted list. A collider that the sphere touches at
// the start has distance 0, so it wins over those farther along, with the origin as its point and
// the reversed direction as its normal.
bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                         float maxDistance, int layerMask, bool hitTriggers) {
  std::vector<RaycastHit> all = SphereCastAll(origin, radius, direction, maxDistance, layerMask, hitTriggers);
  if (all.empty()) return false;
  hit = all.front();
  return true;
}

std::vector<Ref<Collider>> Physics::OverlapSphere(Vector3 position, float radius, int layerMask,
                                                  bool hitTriggers) {
  std::vector<physics::ColliderEntry*> found;
  physics::World::Current()->OverlapSphere(position, radius, layerMask, hitTriggers, found);
  std::vector<Ref<Collider>> out;
  out.reserve(found.size());
  for (auto* e : found) out.emplace_back(e->collider);
  return out;
}

// Builds the whole overlap list just to see whether it is empty. A negative radius finds nothing.
bool Physics::CheckSphere(Vector3 position, float radius, int layerMask, bool hitTriggers) {
  return !OverlapSphere(position, radius, layerMask, hitTriggers).empty();
}

Vector3 Physics::gravity() { return physics::World::Current()->gravity(); }
void Physics::set_gravity(Vector3 g) { physics::World::Current()->SetGravity(g); }

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  // Checked first because the layer is both an array index and a shift count for a 32-bit row.
  if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31)
    throw std::out_of_range("a layer is outside 0 ... 31");
  auto& m = physics::LayerMatrix();
  if (ignore) {
    // Both rows are written so that the answer does not depend on the order of the layers:
    // ignoring 2 and 5 sets bit 5 in row 2 and bit 2 in row 5. Passing one layer twice makes it
    // ignore itself.
    m[layer1] |= 1u << layer2;
    m[layer2] |= 1u << layer1;
  } else {
    m[layer1] &= ~(1u << layer2);
    m[layer2] &= ~(1u << layer1);
  }
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
  if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31)
    throw std::out_of_range("a layer is outside 0 ... 31");
  return !physics::LayersMeet(layer1, layer2);
}

// A set bit means ignored, so all-zero rows let each pair of layers meet again.
void Physics::ResetLayerCollisions() { physics::LayerMatrix().fill(0u); }
void Physics::SyncTransforms() { physics::World::Current()->SyncColliders(); }
int Physics::activeColliderCount() {
  auto w = physics::World::Current();
  // Synced first, so that colliders switched on or off since the last step or query are counted as
  // they are now.
  w->SyncColliders();
  return w->activeColliderCount();
}

}  // namespace tl
