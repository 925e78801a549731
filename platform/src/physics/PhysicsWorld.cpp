#include "PhysicsWorld.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <string>

#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace tl::physics {
namespace {

constexpr float kTouchTolerance = 1e-4f;  // manifold points closer than this are a contact
// Rays up to this long are cast as they are; longer ones (infinite ones too) are cut at the
// box around everything in the world.
constexpr float kShortRay = 1000.0f;
// Up to this many colliders on a ray's layers are tested without the broadphase tree.
constexpr std::size_t kFewColliders = 24;

btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 Tl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion Bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
Quaternion Tl(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
btTransform BtTransform(Vector3 p, Quaternion q) { return btTransform(Bt(q), Bt(p)); }

const EntryBase* Tag(const btCollisionObject* o) {
  return static_cast<const EntryBase*>(o->getUserPointer());
}
const EntryBase* Tag(const btBroadphaseProxy* p) {
  return Tag(static_cast<const btCollisionObject*>(p->m_clientObject));
}

void DeliverTrigger(bool enter, const Ref<Collider>& self, const Ref<Collider>& other) {
  if (!self || !other) return;
  GameObject* go = self->gameObjectPtr();
  if (!go || !go->activeInHierarchy()) return;
  const char* name = enter ? "OnTriggerEnter" : "OnTriggerExit";
  for (const Ref<MonoBehaviour>& b : go->GetComponents<MonoBehaviour>()) {
    if (!b) continue;
    try {
      if (enter)
        b->OnTriggerEnter(other);
      else
        b->OnTriggerExit(other);
    } catch (const std::exception& ex) {
      Debug::LogError("Exception in " + b->TypeName() + "." + name + ": " + ex.what());
    } catch (...) {
      Debug::LogError("Exception in " + b->TypeName() + "." + name + ": unknown exception");
    }
  }
}

int BodyLayer(const BodyEntry* e) {
  const GameObject* go = e->body ? e->body->gameObjectPtr() : nullptr;
  return go ? go->layer() : 0;
}

}  // namespace

std::array<std::uint32_t, 32>& LayerMatrix() {
  static std::array<std::uint32_t, 32> matrix{};
  return matrix;
}

bool World::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const EntryBase* a = Tag(p0);
  const EntryBase* b = Tag(p1);
  // Contacts matter only where a dynamic body takes part (there are no contact reports).
  if (a->kind == Kind::Body && b->kind == Kind::Body) {
    const auto* ba = static_cast<const BodyEntry*>(a);
    const auto* bb = static_cast<const BodyEntry*>(b);
    return (!ba->builtKinematic || !bb->builtKinematic) && LayersMeet(BodyLayer(ba), BodyLayer(bb));
  }
  if (a->kind == Kind::Body || b->kind == Kind::Body) {
    const auto* c = static_cast<const ColliderEntry*>(a->kind == Kind::Collider ? a : b);
    const auto* body = static_cast<const BodyEntry*>(a->kind == Kind::Body ? a : b);
    return !body->builtKinematic && !c->trigger && c->attached == nullptr &&
           LayersMeet(c->layer, BodyLayer(body));
  }
  const auto* ca = static_cast<const ColliderEntry*>(a);
  const auto* cb = static_cast<const ColliderEntry*>(b);
  if (!ca->trigger && !cb->trigger) return false;
  if (!LayersMeet(ca->layer, cb->layer)) return false;
  if (ca->gameObject == cb->gameObject) return false;
  if (ca->attached && ca->attached == cb->attached) return false;
  return true;
}

namespace {
// Bullet's default pools (4,096 manifolds and algorithms) are allocated and touched whenever a
// world is made, which is every scene load; a game scene holds a few dozen contacts at most, and
// the pools fall back to the heap when they run out.
btDefaultCollisionConstructionInfo SmallPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}
}  // namespace

World::World()
    : config_(SmallPools()), dispatcher_(&config_),
      world_(&dispatcher_, &broadphase_, &solver_, &config_) {
  world_.getPairCache()->setOverlapFilterCallback(&filter_);
  // Pairs of moved proxies are found once per step, not at every box update of a query's sync.
  broadphase_.m_deferedcollide = true;
  // The resting set is rebuilt after mass arrivals (see Step), not re-balanced a little every step.
  broadphase_.m_fupdates = 0;
  world_.setGravity(Bt(gravity_));
}

World::~World() {
  for (auto& b : bodies_) {
    if (b->inWorld) world_.removeRigidBody(b->rb.get());
    if (b->body) b->body->entry_ = nullptr;
  }
  for (auto& c : colliders_) {
    if (c->inWorld) RemoveStatic(c->object);
    if (c->collider) c->collider->entry_ = nullptr;
  }
}

const std::shared_ptr<World>& World::Current() {
  static std::shared_ptr<World> current;
  static std::uint64_t generation = 0;
  Engine& engine = Engine::Instance();
  if (!current || generation != engine.generation()) {
    current = std::make_shared<World>();
    generation = engine.generation();
    std::weak_ptr<World> weak = current;
    engine.AddSystem(EnginePhase::FixedStep, "Physics", [weak] {
      if (auto w = weak.lock()) w->Step(Time::fixedDeltaTime());
    });
  }
  return current;
}

ColliderEntry* World::AddCollider(Collider* c) {
  auto e = std::make_unique<ColliderEntry>();
  e->kind = Kind::Collider;
  e->serial = nextSerial_++;
  e->collider = c;
  e->object.setUserPointer(static_cast<EntryBase*>(e.get()));
  e->object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  e->object.forceActivationState(DISABLE_DEACTIVATION);
  ColliderEntry* raw = e.get();
  colliders_.push_back(std::move(e));
  pending_.push_back(raw);
  return raw;
}

void World::RemoveCollider(ColliderEntry* e) {
  if (!e) return;
  LeaveWorld(*e);
  Unindex(*e);
  SetAttached(*e, nullptr);
  std::erase(pending_, e);
  if (e->dirty) std::erase(dirty_, e);
  if (e->trigger) --triggersOnLayer_[static_cast<std::size_t>(e->layer)];
  std::uint64_t s = e->serial;
  for (auto it = triggerPairs_.begin(); it != triggerPairs_.end();)
    it = (it->first == s || it->second == s) ? triggerPairs_.erase(it) : std::next(it);
  auto it = std::find_if(colliders_.begin(), colliders_.end(), [e](const auto& p) { return p.get() == e; });
  if (it != colliders_.end()) colliders_.erase(it);
}

BodyEntry* World::AddBody(Rigidbody* b) {
  auto e = std::make_unique<BodyEntry>();
  e->kind = Kind::Body;
  e->serial = nextSerial_++;
  e->body = b;
  e->shape = std::make_unique<btEmptyShape>();
  btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, e->shape.get(), btVector3(0.1f, 0.1f, 0.1f));
  e->rb = std::make_unique<btRigidBody>(info);
  e->rb->setUserPointer(static_cast<EntryBase*>(e.get()));
  e->rb->forceActivationState(DISABLE_DEACTIVATION);
  e->rb->setFlags(e->rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  e->rb->setDamping(0.0f, 0.0f);
  BodyEntry* raw = e.get();
  bodies_.push_back(std::move(e));
  pendingBodies_.push_back(raw);
  ++Transform::HierarchyEpoch();
  return raw;
}

void World::RemoveBody(BodyEntry* e) {
  if (!e) return;
  if (e->inWorld) world_.removeRigidBody(e->rb.get());
  // Its colliders belong to nobody now (or to a body further up, found at the next sync).
  for (ColliderEntry* c : e->members) {
    c->attached = nullptr;
    Repair(*c);
    pending_.push_back(c);
  }
  e->members.clear();
  std::erase(pendingBodies_, e);
  ++Transform::HierarchyEpoch();
  auto it = std::find_if(bodies_.begin(), bodies_.end(), [e](const auto& p) { return p.get() == e; });
  if (it != bodies_.end()) bodies_.erase(it);
}

void World::CleanPairs(btCollisionObject* obj) {
  if (obj->getBroadphaseHandle())
    broadphase_.getOverlappingPairCache()->cleanProxyFromPairs(obj->getBroadphaseHandle(), &dispatcher_);
}

void World::SetGravity(Vector3 g) {
  gravity_ = g;
  world_.setGravity(Bt(g));
}

int World::activeColliderCount() const {
  int n = 0;
  for (const auto& c : colliders_) n += c->inWorld ? 1 : 0;
  return n;
}

// Collider objects live in the broadphase only, not in the dynamics world's object list: the
// world's per-step passes over that list (islands, kinematic state) then cost nothing for the
// colliders that stand still. The narrow phase still meets them through the broadphase pairs.
void World::AddStatic(btCollisionObject& o) {
  btVector3 lo, hi;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  o.setBroadphaseHandle(broadphase_.createProxy(lo, hi, o.getCollisionShape()->getShapeType(), &o,
                                                btBroadphaseProxy::StaticFilter,
                                                btBroadphaseProxy::AllFilter, &dispatcher_));
  ++proxies_;
}

void World::RemoveStatic(btCollisionObject& o) {
  if (btBroadphaseProxy* bp = o.getBroadphaseHandle()) {
    broadphase_.getOverlappingPairCache()->cleanProxyFromPairs(bp, &dispatcher_);
    broadphase_.destroyProxy(bp, &dispatcher_);
    o.setBroadphaseHandle(nullptr);
    --proxies_;
  }
}

void World::Index(ColliderEntry& e, const Transform* t) {
  if (e.indexed == t) return;
  Unindex(e);
  auto* tt = const_cast<Transform*>(t);
  // Appended, so the colliders of one transform are met in the order they were added.
  auto* head = static_cast<ColliderEntry*>(tt->physicsColliders());
  if (!head) {
    tt->set_physicsColliders(&e);
  } else {
    while (head->nextOnTransform) head = head->nextOnTransform;
    head->nextOnTransform = &e;
  }
  e.nextOnTransform = nullptr;
  e.indexed = t;
  if (e.gameObject) tt->MarkHoldsColliders(1u << (e.gameObject->layer() & 31));
}

void World::Unindex(ColliderEntry& e) {
  if (!e.indexed) return;
  auto* tt = const_cast<Transform*>(e.indexed);
  auto* p = static_cast<ColliderEntry*>(tt->physicsColliders());
  if (p == &e) {
    tt->set_physicsColliders(e.nextOnTransform);
  } else {
    while (p && p->nextOnTransform != &e) p = p->nextOnTransform;
    if (p) p->nextOnTransform = e.nextOnTransform;
  }
  e.nextOnTransform = nullptr;
  e.indexed = nullptr;
}

void World::SetAttached(ColliderEntry& e, const void* attached) {
  if (e.attached == attached) return;
  if (e.attached) std::erase(static_cast<BodyEntry*>(const_cast<void*>(e.attached))->members, &e);
  e.attached = attached;
  if (attached) {
    auto& m = static_cast<BodyEntry*>(const_cast<void*>(attached))->members;
    auto at = std::lower_bound(m.begin(), m.end(), &e, [](const ColliderEntry* a, const ColliderEntry* b) {
      return a->serial < b->serial;
    });
    m.insert(at, &e);
  }
  Repair(e);
}

void World::Repair(ColliderEntry& e) {
  // A fresh proxy: the broadphase drops the pairs the old one had and looks for pairs again,
  // also with neighbours that do not move.
  if (!e.inWorld) return;
  RemoveStatic(e.object);
  AddStatic(e.object);
}

void World::SyncCollider(ColliderEntry& e, bool changeNoted) {
  Collider* c = e.collider;
  GameObject* go = c->gameObjectPtr();
  if (go) {
    e.gameObject = go;
    Index(e, go->transformPtr());
  }
  bool want = go && c->enabled() && go->activeInHierarchy();
  if (!want) {
    LeaveWorld(e);
    return;
  }
  SetLayer(e, go->layer());
  if (e.attachedEpoch != Transform::HierarchyEpoch()) {
    Ref<Rigidbody> rb = c->attachedRigidbody();
    SetAttached(e, rb && rb->entry_ ? rb->entry_ : nullptr);
    e.attachedEpoch = Transform::HierarchyEpoch();
  }
  if (e.trigger != c->isTrigger) {
    if (e.trigger) --triggersOnLayer_[static_cast<std::size_t>(e.layer)];
    e.trigger = c->isTrigger;
    if (e.trigger) ++triggersOnLayer_[static_cast<std::size_t>(e.layer)];
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    e.object.setCollisionFlags(flags);
    Repair(e);
  }
  if (changeNoted) {
    // A change above it was seen, so the placement is read afresh; the snapshot (a shortcut
    // for syncs that look at every collider) is dropped rather than kept up to date.
    e.source.depth = -1;
  } else {
    if (e.hasGeometry && e.inWorld && e.source.Matches(*c, go->transformPtr())) return;
    e.source.Take(*c, go->transformPtr());
  }
  ShapeGeometry g = GeometryOf(*c, WorldPoseOf(go->transformPtr()));
  if (e.hasGeometry && e.inWorld && g == e.geometry) return;
  bool reshape = !e.hasGeometry || !g.SameShape(e.geometry);
  e.geometry = g;
  e.hasGeometry = true;
  if (reshape) {
    LeaveWorld(e);
    e.shape = MakeShape(g);
    e.object.setCollisionShape(e.shape.get());
  }
  e.object.setWorldTransform(BtTransform(g.origin, g.rotation));
  if (!e.inWorld)
    EnterWorld(e);
  else
    world_.updateSingleAabb(&e.object);
}

void World::EnterWorld(ColliderEntry& e) {
  if (e.inWorld) return;
  AddStatic(e.object);
  e.inWorld = true;
  auto& list = onLayer_[static_cast<std::size_t>(e.layer)];
  e.layerSlot = static_cast<int>(list.size());
  list.push_back(&e);
}

void World::LeaveWorld(ColliderEntry& e) {
  if (!e.inWorld) return;
  RemoveStatic(e.object);
  e.inWorld = false;
  auto& list = onLayer_[static_cast<std::size_t>(e.layer)];
  auto i = static_cast<std::size_t>(e.layerSlot);
  list[i] = list.back();
  list[i]->layerSlot = static_cast<int>(i);
  list.pop_back();
  e.layerSlot = -1;
}

void World::SetLayer(ColliderEntry& e, int layer) {
  if (e.layer == layer) return;
  if (e.trigger) {
    --triggersOnLayer_[static_cast<std::size_t>(e.layer)];
    ++triggersOnLayer_[static_cast<std::size_t>(layer)];
  }
  if (e.inWorld) {
    auto& from = onLayer_[static_cast<std::size_t>(e.layer)];
    auto i = static_cast<std::size_t>(e.layerSlot);
    from[i] = from.back();
    from[i]->layerSlot = static_cast<int>(i);
    from.pop_back();
    auto& to = onLayer_[static_cast<std::size_t>(layer)];
    e.layerSlot = static_cast<int>(to.size());
    to.push_back(&e);
  }
  e.layer = layer;
}

void World::SyncAllColliders() {
  Transform::TakeChanged(changedScratch_);
  changedScratch_.clear();
  pending_.clear();
  for (ColliderEntry* e : dirty_) e->dirty = false;
  dirty_.clear();
  dirtyLayers_ = 0;
  for (auto& e : colliders_) {
    SyncCollider(*e);
    if (!e->collider->gameObjectPtr()) pending_.push_back(e.get());
  }
}

void World::MarkDirty(ColliderEntry& e) {
  GameObject* go = e.gameObject;  // set when it was indexed under its transform
  if (!go) return;
  // The layer is taken at once: queries filter on it, and a collider that moved to a layer a
  // query does not look at must not be found on its old one.
  SetLayer(e, go->layer());
  dirtyLayers_ |= 1u << e.layer;
  if (e.dirty) return;
  e.dirty = true;
  dirty_.push_back(&e);
}

template <class Fn>
void World::VisitSubtree(Transform* root, Fn&& fn) {
  if (!root->MayHoldColliders()) return;
  walkScratch_.clear();
  walkScratch_.push_back(root);
  while (!walkScratch_.empty()) {
    Transform* t = walkScratch_.back();
    walkScratch_.pop_back();
    for (auto* e = static_cast<ColliderEntry*>(t->physicsColliders()); e;) {
      ColliderEntry* next = e->nextOnTransform;
      fn(*e);
      e = next;
    }
    for (Transform* child : t->children())
      if (child->MayHoldColliders()) walkScratch_.push_back(child);
  }
}

void World::SyncNow(ColliderEntry& e) {
  if (!e.dirty) return;
  e.dirty = false;
  std::erase(dirty_, &e);
  SyncCollider(e, true);
}

void World::SyncDirty(std::uint32_t layers) {
  if ((dirtyLayers_ & layers) == 0) return;
  std::uint32_t left = 0;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < dirty_.size(); ++i) {
    ColliderEntry* e = dirty_[i];
    if ((layers >> e->layer) & 1u) {
      e->dirty = false;
      SyncCollider(*e, true);
    } else {
      dirty_[kept++] = e;
      left |= 1u << e->layer;
    }
  }
  dirty_.resize(kept);
  dirtyLayers_ = left;
}

void World::SyncColliders(std::uint32_t layers, bool takeAllChanges) {
  // A new body claims the colliders of its subtree.
  for (std::size_t i = 0; i < pendingBodies_.size();) {
    GameObject* go = pendingBodies_[i]->body->gameObjectPtr();
    if (go) {
      go->transformPtr()->MarkChanged();
      pendingBodies_[i] = pendingBodies_.back();
      pendingBodies_.pop_back();
    } else {
      ++i;
    }
  }
  if (detail::ColliderFieldEpoch() != fieldEpochSeen_) {
    fieldEpochSeen_ = detail::ColliderFieldEpoch();
    SyncAllColliders();
    return;
  }
  if (!pending_.empty()) {
    std::vector<ColliderEntry*> list;
    list.swap(pending_);
    for (ColliderEntry* e : list) {
      if (e->collider->gameObjectPtr())
        SyncCollider(*e);
      else
        pending_.push_back(e);  // not on an object yet
    }
  }
  // Changes are noted at once; the colliders are brought up to date when something looks at
  // their layers (a query's layer mask, or the step's layers that can make contacts).
  if (!Transform::ChangedList().empty()) {
    if (layers == ~std::uint32_t{0} || takeAllChanges)
      Transform::TakeChanged(changedScratch_);
    else
      Transform::TakeChanged(changedScratch_, layers);
    for (Transform* t : changedScratch_) VisitSubtree(t, [this](ColliderEntry& e) { MarkDirty(e); });
    changedScratch_.clear();
  }
  SyncDirty(layers);
}

void World::RebuildBodyShape(BodyEntry& e, const Pose& bodyPose,
                             std::vector<std::pair<std::uint64_t, ShapeGeometry>>&& signature) {
  Rigidbody* rb = e.body;
  bool wasInWorld = e.inWorld;
  if (wasInWorld) {
    world_.removeRigidBody(e.rb.get());
    e.inWorld = false;
  }
  e.childShapes.clear();
  float mass = Mathf::Max(rb->mass, 1e-7f);
  btVector3 inertia(0, 0, 0);
  if (signature.empty()) {
    e.shape = std::make_unique<btEmptyShape>();
    // A body without colliders spins like a solid ball of radius 0.5.
    inertia = btVector3(0.1f, 0.1f, 0.1f) * mass;
  } else {
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(signature.size()));
    for (const auto& [serial, g] : signature) {
      e.childShapes.push_back(MakeShape(g));
      compound->addChildShape(BtTransform(g.origin, g.rotation), e.childShapes.back().get());
    }
    compound->calculateLocalInertia(mass, inertia);
    e.shape = std::move(compound);
  }
  e.rb->setCollisionShape(e.shape.get());
  if (rb->isKinematic) {
    e.rb->setMassProps(0.0f, btVector3(0, 0, 0));
    e.rb->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
  } else {
    e.rb->setMassProps(mass, inertia);
    e.rb->setCollisionFlags(0);
  }
  e.rb->setAngularFactor(rb->freezeRotation ? 0.0f : 1.0f);
  e.rb->updateInertiaTensor();
  e.signature = std::move(signature);
  e.builtMass = rb->mass;
  e.builtKinematic = rb->isKinematic;
  e.builtFreeze = rb->freezeRotation;
  (void)bodyPose;
}

bool World::Simulated(const BodyEntry& e, const GameObject& go) const {
  return !e.body->isKinematic || ((kinematicLayersNeeded_ >> (go.layer() & 31)) & 1u) != 0;
}

void World::SyncBody(BodyEntry& e, float dt) {
  Rigidbody* rb = e.body;
  GameObject* go = rb->gameObjectPtr();
  if (!go || !go->activeInHierarchy()) {
    if (e.inWorld) {
      world_.removeRigidBody(e.rb.get());
      e.inWorld = false;
    }
    e.hasWritten = false;
    return;
  }
  // A kinematic body acts on dynamic bodies only; while none that it could meet is in the
  // world it stays out of the simulation (it moves no one and nothing reports its contacts).
  if (!Simulated(e, *go)) {
    if (e.inWorld) {
      world_.removeRigidBody(e.rb.get());
      e.inWorld = false;
    }
    e.hasWritten = false;
    return;
  }
  Pose pose = WorldPoseOf(go->transformPtr());
  Quaternion inv = Quaternion::Inverse(pose.rotation);
  auto relative = [&](const ColliderEntry* c) {
    ShapeGeometry g = c->geometry;
    g.origin = inv * (g.origin - pose.position);
    g.rotation = inv * g.rotation;
    return g;
  };
  // The compound is rebuilt only when the solid colliders or their places on the body changed.
  bool same = e.inWorld && e.builtMass == rb->mass && e.builtKinematic == rb->isKinematic &&
              e.builtFreeze == rb->freezeRotation;
  std::size_t k = 0;
  for (ColliderEntry* c : e.members) {
    if (!same) break;
    if (!c->inWorld || c->trigger) continue;
    same = k < e.signature.size() && e.signature[k].first == c->serial &&
           e.signature[k].second == relative(c);
    ++k;
  }
  if (!same || k != e.signature.size()) {
    std::vector<std::pair<std::uint64_t, ShapeGeometry>> signature;
    for (ColliderEntry* c : e.members)
      if (c->inWorld && !c->trigger) signature.emplace_back(c->serial, relative(c));
    RebuildBodyShape(e, pose, std::move(signature));
  }

  btRigidBody& b = *e.rb;
  if (rb->isKinematic || !e.hasWritten || !pose.Same(e.written)) {
    btTransform t = BtTransform(pose.position, pose.rotation);
    b.setWorldTransform(t);
    if (!rb->isKinematic || !e.hasWritten) b.setInterpolationWorldTransform(t);
    b.updateInertiaTensor();
  }
  if (!e.inWorld) {
    world_.addRigidBody(&b, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    e.inWorld = true;
    b.forceActivationState(DISABLE_DEACTIVATION);
  }
  if (!rb->isKinematic) {
    b.setGravity(rb->useGravity ? Bt(gravity_) : btVector3(0, 0, 0));
    float invMass = b.getInvMass();
    Vector3 v = Tl(b.getLinearVelocity());
    v += e.impulse * invMass + e.velocityChange + (e.force * invMass + e.acceleration) * dt;
    Vector3 w = Tl(b.getAngularVelocity());
    btVector3 dw = b.getInvInertiaTensorWorld() * Bt(e.angularImpulse + e.torque * dt);
    w += Tl(dw) + e.angularVelocityChange + e.angularAcceleration * dt;
    if (rb->freezeRotation) w = Vector3::zero();
    if (rb->drag > 0.0f) v *= 1.0f / (1.0f + rb->drag * dt);
    if (rb->angularDrag > 0.0f) w *= 1.0f / (1.0f + rb->angularDrag * dt);
    b.setLinearVelocity(Bt(v));
    b.setAngularVelocity(Bt(w));
  }
  e.force = e.torque = e.impulse = e.angularImpulse = e.velocityChange = e.angularVelocityChange =
      e.acceleration = e.angularAcceleration = Vector3::zero();
}

void World::WriteBack(BodyEntry& e) {
  if (!e.inWorld) return;
  Transform* t = e.body->gameObjectPtr()->transformPtr();
  if (!e.body->isKinematic) {
    const btTransform& bt = e.rb->getWorldTransform();
    t->SetPositionAndRotation(Tl(bt.getOrigin()), Tl(bt.getRotation()).normalized());
  }
  e.written = WorldPoseOf(t);
  e.hasWritten = true;
}

void World::Step(float dt) {
  if (stepping_ || !(dt > 0.0f)) return;
  stepping_ = true;
  // Layers a kinematic body must be on to meet one of the dynamic bodies.
  std::uint32_t dynamicLayers = 0;
  for (auto& b : bodies_) {
    const GameObject* go = b->body->gameObjectPtr();
    if (go && !b->body->isKinematic && go->activeInHierarchy()) dynamicLayers |= 1u << (go->layer() & 31);
  }
  std::uint32_t triggerLayers = 0;
  for (std::size_t l = 0; l < 32; ++l)
    if (triggersOnLayer_[l] > 0) triggerLayers |= 1u << l;
  kinematicLayersNeeded_ = 0;
  const std::uint32_t contacts = triggerLayers | dynamicLayers;
  std::uint32_t contactLayers = contacts;
  for (std::size_t l = 0; l < 32; ++l) {
    if ((dynamicLayers >> l) & 1u) kinematicLayersNeeded_ |= ~LayerMatrix()[l];
    if ((contacts >> l) & 1u) contactLayers |= ~LayerMatrix()[l];
  }
  // Only colliders on layers that can make a contact (with a trigger or a dynamic body) need
  // their places now; the others wait for a query that looks at them.
  // Every change is noted (parts of bodies may be on any layer), only some are brought in.
  SyncColliders(contactLayers, true);
  // Colliders on a simulated body make its shape, whatever their layers: the ones that moved,
  // and after a change of the hierarchy the ones that may have come under it.
  bool hierarchyChanged = stepEpoch_ != Transform::HierarchyEpoch();
  stepEpoch_ = Transform::HierarchyEpoch();
  if (!dirty_.empty()) {
    for (auto& b : bodies_) {
      GameObject* go = b->body->gameObjectPtr();
      if (!go || !go->activeInHierarchy() || !Simulated(*b, *go)) continue;
      memberScratch_.clear();
      for (ColliderEntry* c : b->members)
        if (c->dirty) memberScratch_.push_back(c);
      if (hierarchyChanged)
        VisitSubtree(go->transformPtr(), [this](ColliderEntry& e) {
          if (e.dirty) memberScratch_.push_back(&e);
        });
      for (ColliderEntry* c : memberScratch_) SyncNow(*c);
    }
  }
  for (auto& b : bodies_) SyncBody(*b, dt);
  // Without bodies in the simulation a step only has contacts to find (for the triggers).
  if (world_.getNumCollisionObjects() > 0)
    world_.stepSimulation(dt, 0, dt);
  else
    world_.performDiscreteCollisionDetection();
  // After a mass arrival of proxies (a scene was built) the broadphase trees grown one insertion
  // at a time can be deep, which slows every ray; once the new proxies have moved into the
  // resting set (a few steps), the trees are rebuilt once. Only growth counts: proxies that come
  // and go (bullets, switched colliders) leave the trees as good as they were.
  int grown = proxies_ - proxiesAtRebuild_;
  if (optimizeCountdown_ < 0 && grown >= 64 && grown * 4 >= proxies_) optimizeCountdown_ = 4;
  if (optimizeCountdown_ > 0 && --optimizeCountdown_ == 0) {
    broadphase_.optimize();
    proxiesAtRebuild_ = proxies_;
    optimizeCountdown_ = -1;
  }
  if (proxies_ < proxiesAtRebuild_) proxiesAtRebuild_ = proxies_;
  for (auto& b : bodies_) WriteBack(*b);
  DetectTriggers();
}

void World::DetectTriggers() {
  std::set<std::pair<std::uint64_t, std::uint64_t>> now;
  std::vector<std::pair<ColliderEntry*, ColliderEntry*>> entered;
  int n = dispatcher_.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
    const EntryBase* a = Tag(m->getBody0());
    const EntryBase* b = Tag(m->getBody1());
    if (a->kind != Kind::Collider || b->kind != Kind::Collider) continue;
    auto* ca = const_cast<ColliderEntry*>(static_cast<const ColliderEntry*>(a));
    auto* cb = const_cast<ColliderEntry*>(static_cast<const ColliderEntry*>(b));
    if (!ca->trigger && !cb->trigger) continue;
    if (!LayersMeet(ca->layer, cb->layer)) continue;
    bool touching = false;
    for (int p = 0; p < m->getNumContacts() && !touching; ++p)
      touching = m->getContactPoint(p).getDistance() <= kTouchTolerance;
    if (!touching) continue;
    if (!ca->trigger) std::swap(ca, cb);  // trigger side first
    auto key = std::minmax(ca->serial, cb->serial);
    if (now.insert(key).second && !triggerPairs_.count(key)) entered.emplace_back(ca, cb);
  }
  // Pairs that separated while both colliders stayed in the world get an exit; pairs whose
  // collider was switched off or removed end silently.
  std::vector<std::pair<ColliderEntry*, ColliderEntry*>> exited;
  for (const auto& key : triggerPairs_) {
    if (now.count(key)) continue;
    ColliderEntry *x = nullptr, *y = nullptr;
    for (auto& c : colliders_) {
      if (c->serial == key.first) x = c.get();
      if (c->serial == key.second) y = c.get();
    }
    if (x && y && x->inWorld && y->inWorld) {
      if (!x->trigger) std::swap(x, y);
      exited.emplace_back(x, y);
    }
  }
  triggerPairs_ = std::move(now);
  stepping_ = false;

  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> enterRefs, exitRefs;
  for (auto& [x, y] : entered) enterRefs.emplace_back(x->collider, y->collider);
  for (auto& [x, y] : exited) exitRefs.emplace_back(x->collider, y->collider);
  for (auto& [x, y] : exitRefs) {
    DeliverTrigger(false, x, y);
    DeliverTrigger(false, y, x);
  }
  for (auto& [x, y] : enterRefs) {
    DeliverTrigger(true, x, y);
    DeliverTrigger(true, y, x);
  }
}

float World::RayLengthFor(Vector3 origin, float maxDistance) {
  btVector3 lo, hi;
  broadphase_.getBroadphaseAabb(lo, hi);
  // Distance to the farthest corner of the box around everything.
  Vector3 far(Mathf::Max(std::fabs(lo.x() - origin.x), std::fabs(hi.x() - origin.x)),
              Mathf::Max(std::fabs(lo.y() - origin.y), std::fabs(hi.y() - origin.y)),
              Mathf::Max(std::fabs(lo.z() - origin.z), std::fabs(hi.z() - origin.z)));
  return Mathf::Min(maxDistance, far.magnitude() + 1.0f);
}

namespace {

struct RayCallback : btBroadphaseRayCallback {
  Vector3 origin, dir;
  float maxDistance;
  int layerMask;
  bool hitTriggers;
  bool closestOnly;
  std::vector<World::Hit>* all = nullptr;
  World::Hit best{};
  bool found = false;

  bool process(const btBroadphaseProxy* proxy) override {
    const EntryBase* base = Tag(proxy);
    if (base->kind != Kind::Collider) return true;
    Consider(const_cast<ColliderEntry*>(static_cast<const ColliderEntry*>(base)));
    return true;
  }

  void Consider(ColliderEntry* e) {
    if (!World::Accepts(e, layerMask, hitTriggers)) return;
    float limit = closestOnly && found ? best.distance : maxDistance;
    float t;
    Vector3 n;
    if (!e->geometry.Raycast(origin, dir, limit, t, n)) return;
    World::Hit h{e, t, origin + dir * t, n};
    if (closestOnly) {
      if (!found || t < best.distance || (t == best.distance && e->serial < best.entry->serial)) best = h;
      found = true;
    } else {
      all->push_back(h);
    }
  }
};

void SetupRay(btBroadphaseRayCallback& cb, Vector3 from, Vector3 to) {
  btVector3 d = Bt(to - from);
  btScalar len = d.length();
  d /= len;
  for (int i = 0; i < 3; ++i) {
    cb.m_rayDirectionInverse[i] = d[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / d[i];
    cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0.0f;
  }
  cb.m_lambda_max = len;
}

bool ValidRay(Vector3 dir, float maxDistance) {
  return dir.sqrMagnitude() > 0.0f && maxDistance > 0.0f && !std::isnan(maxDistance) &&
         std::isfinite(dir.x) && std::isfinite(dir.y) && std::isfinite(dir.z);
}

}  // namespace

bool World::RaycastClosest(Vector3 origin, Vector3 dir, float maxDistance, int layerMask,
                           bool hitTriggers, Hit& out) {
  dir = dir.normalized();
  if (!ValidRay(dir, maxDistance)) return false;
  SyncColliders(static_cast<std::uint32_t>(layerMask));
  RayCallback cb;
  cb.origin = origin;
  cb.dir = dir;
  cb.maxDistance = maxDistance;
  cb.layerMask = layerMask;
  cb.hitTriggers = hitTriggers;
  cb.closestOnly = true;
  // A few colliders on the asked layers are tested one by one; the tree pays off for more.
  std::size_t candidates = 0;
  auto mask = static_cast<std::uint32_t>(layerMask);
  for (std::uint32_t m = mask; m != 0 && candidates <= kFewColliders; m &= m - 1)
    candidates += onLayer_[static_cast<std::size_t>(std::countr_zero(m))].size();
  if (candidates <= kFewColliders) {
    for (std::uint32_t m = mask; m != 0; m &= m - 1)
      for (ColliderEntry* e : onLayer_[static_cast<std::size_t>(std::countr_zero(m))])
        cb.Consider(e);
    if (!cb.found) return false;
    out = cb.best;
    return true;
  }
  Vector3 to = origin + dir * (maxDistance <= kShortRay ? maxDistance : RayLengthFor(origin, maxDistance));
  SetupRay(cb, origin, to);
  broadphase_.rayTest(Bt(origin), Bt(to), cb);
  if (!cb.found) return false;
  out = cb.best;
  return true;
}

void World::RaycastAll(Vector3 origin, Vector3 dir, float maxDistance, int layerMask,
                       bool hitTriggers, std::vector<Hit>& out) {
  out.clear();
  dir = dir.normalized();
  if (!ValidRay(dir, maxDistance)) return;
  SyncColliders(static_cast<std::uint32_t>(layerMask));
  RayCallback cb;
  cb.origin = origin;
  cb.dir = dir;
  cb.maxDistance = maxDistance;
  cb.layerMask = layerMask;
  cb.hitTriggers = hitTriggers;
  cb.closestOnly = false;
  cb.all = &out;
  Vector3 to = origin + dir * RayLengthFor(origin, maxDistance);
  SetupRay(cb, origin, to);
  broadphase_.rayTest(Bt(origin), Bt(to), cb);
  std::sort(out.begin(), out.end(), [](const Hit& a, const Hit& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.entry->serial < b.entry->serial;
  });
}

namespace {

struct AabbCallback : btBroadphaseAabbCallback {
  std::vector<ColliderEntry*> found;
  bool process(const btBroadphaseProxy* proxy) override {
    const EntryBase* base = Tag(proxy);
    if (base->kind == Kind::Collider)
      found.push_back(const_cast<ColliderEntry*>(static_cast<const ColliderEntry*>(base)));
    return true;
  }
};

struct SweepCallback : btBroadphaseRayCallback {
  Vector3 origin, dir;
  float radius, maxDistance;
  int layerMask;
  bool hitTriggers;
  const std::vector<ColliderEntry*>* skip;
  std::vector<World::Hit>* out;

  bool process(const btBroadphaseProxy* proxy) override {
    const EntryBase* base = Tag(proxy);
    if (base->kind != Kind::Collider) return true;
    auto* e = const_cast<ColliderEntry*>(static_cast<const ColliderEntry*>(base));
    if (!World::Accepts(e, layerMask, hitTriggers)) return true;
    if (std::find(skip->begin(), skip->end(), e) != skip->end()) return true;
    float t;
    if (!e->geometry.SweepSphere(origin, dir, radius, maxDistance, t)) return true;
    Vector3 c = origin + dir * t;
    Vector3 p = e->geometry.ClosestPoint(c);
    Vector3 n = (c - p).normalized();
    out->push_back({e, t, p, n.sqrMagnitude() > 0.0f ? n : -dir});
    return true;
  }
};

}  // namespace

void World::OverlapSphere(Vector3 center, float radius, int layerMask, bool hitTriggers,
                          std::vector<ColliderEntry*>& out) {
  out.clear();
  if (!(radius >= 0.0f)) return;
  SyncColliders(static_cast<std::uint32_t>(layerMask));
  AabbCallback cb;
  Vector3 r(radius, radius, radius);
  broadphase_.aabbTest(Bt(center - r), Bt(center + r), cb);
  for (ColliderEntry* e : cb.found) {
    if (!Accepts(e, layerMask, hitTriggers)) continue;
    if ((e->geometry.ClosestPoint(center) - center).sqrMagnitude() <= radius * radius) out.push_back(e);
  }
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->serial < b->serial; });
}

void World::SphereCastAll(Vector3 origin, float radius, Vector3 dir, float maxDistance,
                          int layerMask, bool hitTriggers, std::vector<Hit>& out) {
  out.clear();
  dir = dir.normalized();
  if (!ValidRay(dir, maxDistance)) return;
  std::vector<ColliderEntry*> overlapping;
  OverlapSphere(origin, radius, layerMask, hitTriggers, overlapping);  // also syncs
  for (ColliderEntry* e : overlapping) out.push_back({e, 0.0f, origin, -dir});
  float length = RayLengthFor(origin, maxDistance) + radius;
  SweepCallback cb;
  cb.origin = origin;
  cb.dir = dir;
  cb.radius = radius;
  cb.maxDistance = maxDistance;
  cb.layerMask = layerMask;
  cb.hitTriggers = hitTriggers;
  cb.skip = &overlapping;
  cb.out = &out;
  Vector3 to = origin + dir * Mathf::Min(maxDistance, length);
  SetupRay(cb, origin, to);
  btVector3 ext(radius, radius, radius);
  broadphase_.rayTest(Bt(origin), Bt(to), cb, -ext, ext);
  std::stable_sort(out.begin(), out.end(), [](const Hit& a, const Hit& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.entry->serial < b.entry->serial;
  });
}

}  // namespace tl::physics
