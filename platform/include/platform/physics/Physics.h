#pragma once
// Module physics: colliders, rigid bodies, ray casts and sweeps, triggers (on Bullet). Uses core
// and math.
// Physics queries against the colliders of the running engine. Colliders follow their
// transforms: every query first brings the world up to date, so a collider moved earlier in
// the same frame is found where it now is. Layer masks: a collider on layer L is seen by a
// query whose mask has bit L. Disabled colliders and colliders of inactive objects are seen by
// nothing; a ray that starts inside a collider does not hit that collider.
#include <span>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/math/Mathf.h"
#include "platform/math/Vector3.h"

namespace tl {

class Collider;
class Rigidbody;
class Transform;

struct Ray {
  Vector3 origin;
  Vector3 direction{0.0f, 0.0f, 1.0f};  // unit length (normalised on construction)

  Ray() = default;
  Ray(Vector3 origin_, Vector3 direction_) : origin(origin_), direction(direction_.normalized()) {}
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0.0f;
  Ref<Collider> collider;

  Ref<Transform> transform() const;
  Ref<Rigidbody> rigidbody() const;
};

// Infinite plane: points p with Dot(normal, p) + distance = 0.
struct Plane {
  Vector3 normal{0.0f, 1.0f, 0.0f};
  float distance = 0.0f;

  Plane() = default;
  Plane(Vector3 inNormal, float d) : normal(inNormal.normalized()), distance(d) {}
  Plane(Vector3 inNormal, Vector3 inPoint)
      : normal(inNormal.normalized()), distance(-Vector3::Dot(normal, inPoint)) {}

  float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
  bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0.0f; }
  Vector3 ClosestPointOnPlane(Vector3 p) const { return p - normal * GetDistanceToPoint(p); }
  // True when the ray meets the plane in front of its origin; `enter` is the distance along
  // the ray. A ray parallel to the plane gives false and 0; a plane behind the ray gives false
  // and the (negative) distance behind.
  bool Raycast(const Ray& ray, float& enter) const;
};

class Physics {
 public:
  static constexpr int AllLayers = ~0;
  static constexpr int IgnoreRaycastLayer = 1 << 2;
  static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;

  // Nearest hit along the ray within maxDistance. A zero direction, a non-positive or NaN
  // distance give no hit.
  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                      float maxDistance = Mathf::Infinity, int layerMask = AllLayers,
                      bool hitTriggers = true);
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                      int layerMask = AllLayers, bool hitTriggers = true);
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                      int layerMask = AllLayers, bool hitTriggers = true);
  static bool Raycast(const Ray& ray, float maxDistance = Mathf::Infinity,
                      int layerMask = AllLayers, bool hitTriggers = true);

  // Every hit along the ray (one per collider), nearest first.
  static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction,
                                            float maxDistance = Mathf::Infinity,
                                            int layerMask = AllLayers, bool hitTriggers = true);
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::Infinity,
                                            int layerMask = AllLayers, bool hitTriggers = true);
  // The nearest hits written into `results` (at most its size); returns how many.
  static int RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results,
                             float maxDistance = Mathf::Infinity, int layerMask = AllLayers,
                             bool hitTriggers = true);

  // A sphere of `radius` swept from `origin` along `direction`: every collider it touches,
  // nearest first. Colliders already touching the sphere at the start are reported with
  // distance 0 and the sweep's origin as point. A non-positive radius is refused
  // (std::invalid_argument).
  static std::vector<RaycastHit> SphereCastAll(Vector3 origin, float radius, Vector3 direction,
                                               float maxDistance = Mathf::Infinity,
                                               int layerMask = AllLayers, bool hitTriggers = true);
  static std::vector<RaycastHit> SphereCastAll(const Ray& ray, float radius,
                                               float maxDistance = Mathf::Infinity,
                                               int layerMask = AllLayers, bool hitTriggers = true);
  static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                         float maxDistance = Mathf::Infinity, int layerMask = AllLayers,
                         bool hitTriggers = true);

  // Colliders touching or inside the sphere, in creation order.
  static std::vector<Ref<Collider>> OverlapSphere(Vector3 position, float radius,
                                                  int layerMask = AllLayers,
                                                  bool hitTriggers = true);
  static bool CheckSphere(Vector3 position, float radius, int layerMask = AllLayers,
                          bool hitTriggers = true);

  static Vector3 gravity();
  static void set_gravity(Vector3 g);
  // The layer collision matrix: colliders on two layers whose pair is ignored never meet (no
  // trigger contacts, no collisions between bodies and colliders). Every pair meets by default.
  // Like the layer names it is a project setting and stays when the engine is reset; a change
  // applies to contacts that begin afterwards.
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);
  // Every pair meets again.
  static void ResetLayerCollisions();
  // Brings every collider and kinematic body to its transform now (queries do it themselves).
  static void SyncTransforms();
  // Number of colliders currently in the world (enabled, on active objects).
  static int activeColliderCount();
};

}  // namespace tl
