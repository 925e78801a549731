#pragma once
// The physics world of one engine instance, on Bullet: a dynamics world with a dynamic AABB
// tree broadphase. Every collider owns a static collision object that follows its transform
// (used by queries and trigger contacts); every rigid body owns a simulated body whose
// compound shape copies its attached colliders. A pair filter keeps the two kinds apart:
// bodies collide with bodies and with free-standing solid colliders; collider objects pair
// with each other only where a trigger is involved.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace tl::physics {

enum class Kind : std::uint8_t { Collider, Body };

// Bit b of entry a: layers a and b ignore each other.
std::array<std::uint32_t, 32>& LayerMatrix();
inline bool LayersMeet(int a, int b) {
  return ((LayerMatrix()[static_cast<std::size_t>(a & 31)] >> (b & 31)) & 1u) == 0;
}

struct Pose {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale{1.0f, 1.0f, 1.0f};
  bool Same(const Pose& o) const {
    return position.x == o.position.x && position.y == o.position.y &&
           position.z == o.position.z && rotation.x == o.rotation.x &&
           rotation.y == o.rotation.y && rotation.z == o.rotation.z &&
           rotation.w == o.rotation.w && scale.x == o.scale.x && scale.y == o.scale.y &&
           scale.z == o.scale.z;
  }
};

// World placement of a transform, composed in one walk up the parents.
Pose WorldPoseOf(const Transform* t);

struct EntryBase {
  Kind kind;
  std::uint64_t serial;
};

// Geometry of a collider in world space: a frame (origin, rotation) and the scaled shape.
struct ShapeGeometry {
  Collider::ShapeType type = Collider::ShapeType::Box;
  Vector3 origin;
  Quaternion rotation;
  Vector3 halfExtents;   // box
  float radius = 0.0f;   // sphere, capsule
  float halfSegment = 0.0f;  // capsule: half length of the inner segment
  int axis = 1;              // capsule axis in the frame

  bool operator==(const ShapeGeometry&) const = default;
  bool SameShape(const ShapeGeometry& o) const {
    return type == o.type && halfExtents.x == o.halfExtents.x &&
           halfExtents.y == o.halfExtents.y && halfExtents.z == o.halfExtents.z &&
           radius == o.radius && halfSegment == o.halfSegment && axis == o.axis;
  }
  // Nearest distance along the ray in [0, maxDistance]; false when missed or when the origin
  // is inside.
  bool Raycast(Vector3 o, Vector3 d, float maxDistance, float& t, Vector3& normal) const;
  // Distance a sphere of radius r travels along the ray before it touches the shape (the
  // sphere must not touch it at the start).
  bool SweepSphere(Vector3 o, Vector3 d, float r, float maxDistance, float& t) const;
  Vector3 ClosestPoint(Vector3 p) const;
  Bounds WorldBounds() const;
};

ShapeGeometry GeometryOf(const Collider& c, const Pose& pose);
std::unique_ptr<btCollisionShape> MakeShape(const ShapeGeometry& g);

// What a collider's world geometry was computed from: the local placement of its transform
// and of each ancestor, and the collider's own shape fields. Equal snapshots mean the geometry
// is still right, which spares the world-space math on every query.
struct SourceSnapshot {
  static constexpr int kMaxDepth = 8;
  struct Level {
    const Transform* transform;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
  };
  Level levels[kMaxDepth];
  int depth = -1;  // -1: nothing cached (or too deep to cache)
  Vector3 center, size;
  float radius = 0.0f, height = 0.0f;
  int direction = 0;

  void Take(const Collider& c, const Transform* t);
  // Compares in place, stopping at the first difference.
  bool Matches(const Collider& c, const Transform* t) const;
};

struct ColliderEntry : EntryBase {
  // Fields read on every change first, together; the Bullet object and the geometry after.
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;
  ColliderEntry* nextOnTransform = nullptr;  // the other colliders on `indexed`
  int layer = 0;
  bool dirty = false;  // moved or switched since its last sync (listed in World::dirty_)
  bool inWorld = false;
  bool trigger = false;
  bool hasGeometry = false;
  int layerSlot = -1;  // place in World::onLayer_[layer] while in the world
  const Transform* indexed = nullptr;  // the transform it is listed under for change tracking
  const void* attached = nullptr;      // BodyEntry of the attached rigid body, if any
  std::uint64_t attachedEpoch = ~std::uint64_t{0};  // Transform::HierarchyEpoch() of `attached`
  ShapeGeometry geometry;
  SourceSnapshot source;
  std::unique_ptr<btCollisionShape> shape;
  btCollisionObject object;
};

struct BodyEntry : EntryBase {
  Rigidbody* body = nullptr;
  std::unique_ptr<btCollisionShape> shape;
  std::vector<std::unique_ptr<btCollisionShape>> childShapes;
  std::unique_ptr<btRigidBody> rb;
  bool inWorld = false;
  // What the compound was built from: collider serial and its geometry relative to the body.
  std::vector<std::pair<std::uint64_t, ShapeGeometry>> signature;
  float builtMass = -1.0f;
  bool builtKinematic = false;
  bool builtFreeze = false;
  // Pending until the next step.
  Vector3 force, torque, impulse, angularImpulse, velocityChange, angularVelocityChange,
      acceleration, angularAcceleration;
  // Pose written back to the transform after the last step (to detect moves made by code).
  Pose written;
  bool hasWritten = false;
  // The colliders attached to this body, by serial.
  std::vector<ColliderEntry*> members;
};

// The dynamics world, except that only the simulated bodies get their boxes recomputed in a
// step: collider objects get theirs from World::SyncCollider when they move, so colliders that
// stand still cost nothing per step.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void updateAabbs() override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* b = m_nonStaticRigidBodies[i];
      if (b->isActive()) updateSingleAabb(b);
    }
  }
};

class World : public std::enable_shared_from_this<World> {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world of the running engine (a new one after every engine reset); the first call for
  // an engine registers the fixed-step system.
  static const std::shared_ptr<World>& Current();

  ColliderEntry* AddCollider(Collider* c);
  void RemoveCollider(ColliderEntry* e);
  BodyEntry* AddBody(Rigidbody* b);
  void RemoveBody(BodyEntry* e);

  // Brings the colliders on the given layers to their transforms and activation states (new
  // colliders always). Only colliders under transforms that changed since they were last
  // brought up to date are looked at, unless a shape field or trigger flag was written
  // somewhere, which re-reads them all. Changed colliders on other layers stay noted until a
  // sync looks at their layers.
  void SyncColliders(std::uint32_t layers = ~std::uint32_t{0}, bool takeAllChanges = false);
  void Step(float dt);

  struct Hit {
    ColliderEntry* entry;
    float distance;
    Vector3 point, normal;
  };
  void RaycastAll(Vector3 origin, Vector3 dir, float maxDistance, int layerMask, bool hitTriggers,
                  std::vector<Hit>& out);
  bool RaycastClosest(Vector3 origin, Vector3 dir, float maxDistance, int layerMask,
                      bool hitTriggers, Hit& out);
  void SphereCastAll(Vector3 origin, float radius, Vector3 dir, float maxDistance, int layerMask,
                     bool hitTriggers, std::vector<Hit>& out);
  void OverlapSphere(Vector3 center, float radius, int layerMask, bool hitTriggers,
                     std::vector<ColliderEntry*>& out);

  Vector3 gravity() const { return gravity_; }
  void SetGravity(Vector3 g);
  int activeColliderCount() const;

  static bool Accepts(const ColliderEntry* e, int layerMask, bool hitTriggers) {
    return ((layerMask >> e->layer) & 1) != 0 && (hitTriggers || !e->trigger);
  }

 private:
  struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  };

  // changeNoted: a change at or above it was seen (no need to compare with its snapshot).
  void SyncCollider(ColliderEntry& e, bool changeNoted = false);
  void SyncAllColliders();
  void AddStatic(btCollisionObject& o);
  void RemoveStatic(btCollisionObject& o);
  void Repair(ColliderEntry& e);
  template <class Fn>
  void VisitSubtree(Transform* root, Fn&& fn);  // the collider entries in a subtree
  void MarkDirty(ColliderEntry& e);
  void SyncDirty(std::uint32_t layers);
  void SyncNow(ColliderEntry& e);
  void SetLayer(ColliderEntry& e, int layer);
  void EnterWorld(ColliderEntry& e);  // into the broadphase and its layer's list
  void LeaveWorld(ColliderEntry& e);
  void SetAttached(ColliderEntry& e, const void* attached);
  void Index(ColliderEntry& e, const Transform* t);
  void Unindex(ColliderEntry& e);
  // Whether a body on an active object takes part in this step's simulation (a kinematic one
  // only while a dynamic body that could meet it exists).
  bool Simulated(const BodyEntry& e, const GameObject& go) const;
  void SyncBody(BodyEntry& e, float dt);
  void RebuildBodyShape(BodyEntry& e, const Pose& bodyPose,
                        std::vector<std::pair<std::uint64_t, ShapeGeometry>>&& signature);
  void WriteBack(BodyEntry& e);
  void DetectTriggers();
  void CleanPairs(btCollisionObject* obj);
  float RayLengthFor(Vector3 origin, float maxDistance);

  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  DynamicsWorld world_;
  PairFilter filter_;
  Vector3 gravity_{0.0f, -9.81f, 0.0f};

  std::uint64_t nextSerial_ = 1;
  std::vector<std::unique_ptr<ColliderEntry>> colliders_;  // creation order
  std::vector<std::unique_ptr<BodyEntry>> bodies_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> triggerPairs_;  // (trigger side, other)
  // Change tracking.
  std::vector<ColliderEntry*> pending_;  // created, or to be looked at again, since the last sync
  std::vector<BodyEntry*> pendingBodies_;  // created since the last sync
  std::uint64_t fieldEpochSeen_ = ~std::uint64_t{0};
  std::vector<Transform*> changedScratch_;
  std::vector<Transform*> walkScratch_;
  std::uint32_t kinematicLayersNeeded_ = 0;  // this step's layers that meet a dynamic body
  std::vector<ColliderEntry*> dirty_;        // changed, not yet brought up to date
  std::uint32_t dirtyLayers_ = 0;            // layers of the entries in dirty_
  std::array<int, 32> triggersOnLayer_{};    // trigger entries per layer
  std::array<std::vector<ColliderEntry*>, 32> onLayer_;  // entries in the world, per layer
  std::uint64_t stepEpoch_ = ~std::uint64_t{0};  // Transform::HierarchyEpoch() at the last step
  std::vector<ColliderEntry*> memberScratch_;
  int proxies_ = 0;             // collider proxies in the broadphase
  int proxiesAtRebuild_ = 0;    // collider proxies when the broadphase trees were last rebuilt
  int optimizeCountdown_ = -1;  // steps until the rebuild
  bool stepping_ = false;
};

}  // namespace tl::physics
