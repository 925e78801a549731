/*
 * Builds small scenes of colliders and bodies, then checks what rays, sweeps, overlaps, trigger
 * callbacks and motion report. Queries go straight to Physics and need no frame, while triggers
 * and bodies advance only as a HeadlessBackend is stepped. The scene is global engine state, so
 * the fixture resets the engine around each of its tests, and objects stay in the scene even when
 * a test drops the reference to them. Trigger tests attach a probe that records its callbacks in
 * order as strings, which are then compared with the expected sequence. The plane test at the end
 * is pure geometry and uses no scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

using namespace tl;

namespace {

// Resetting on both sides gives a test an empty scene whatever ran before it, and leaves none of
// its colliders for later rays to hit.
class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override { Engine::Reset(); }
  void TearDown() override { Engine::Reset(); }

  // With the default size the faces lie 0.5 from pos, which many expected distances rest on: a box
  // at z = 5 is hit from the origin at 4.5.
  static Ref<BoxCollider> Box(const char* name, Vector3 pos, Vector3 size = Vector3::one(), int layer = 0) {
    Ref<GameObject> go = GameObject::Create(name);
    go->transform()->set_position(pos);
    go->set_layer(layer);
    Ref<BoxCollider> c = go->AddComponent<BoxCollider>();
    c->size = size;
    return c;
  }
};

struct TriggerProbe : MonoBehaviour {
  std::vector<std::string> events;
  bool throwOnEnter = false;
  void OnTriggerEnter(Ref<Collider> other) override {
    // Recorded before the throw, so the list shows that the callback ran even when it fails.
    events.push_back("enter:" + other->gameObject()->name());
    if (throwOnEnter) throw std::runtime_error("probe failure");
  }
  void OnTriggerExit(Ref<Collider> other) override { events.push_back("exit:" + other->gameObject()->name()); }
};

TEST_F(PhysicsTest, RaycastNearestHitAndFilters) {
  Ref<BoxCollider> nearBox = Box("near", {0, 0, 5});
  Ref<BoxCollider> farBox = Box("far", {0, 0, 10}, Vector3::one(), 8);

  struct Case {
    const char* what;
    float maxDistance;
    int mask;
    bool hitTriggers;
    std::function<void()> setup;
    const char* expected;  // nullptr: no hit
  };
  // The near box has its front face at 5 - 0.5 = 4.5, so 4.49 falls short and 4.51 reaches it. A
  // mask holds one bit per layer: ~0 takes them all, 1 << 8 only the far box's layer.
  std::vector<Case> cases = {
      {"nearest of two", 100, ~0, true, [] {}, "near"},
      {"max distance short of the face", 4.49f, ~0, true, [] {}, nullptr},
      {"max distance reaching the face", 4.51f, ~0, true, [] {}, "near"},
      {"mask without the near layer", 100, 1 << 8, true, [] {}, "far"},
      {"mask with neither layer", 100, 1 << 3, true, [] {}, nullptr},
      {"disabled near collider", 100, ~0, true, [&] { nearBox->set_enabled(false); }, "far"},
      {"inactive near object", 100, ~0, true, [&] { nearBox->gameObject()->SetActive(false); }, "far"},
      {"near trigger, triggers seen", 100, ~0, true, [&] { nearBox->isTrigger = true; }, "near"},
      {"near trigger, triggers ignored", 100, ~0, false, [&] { nearBox->isTrigger = true; }, "far"},
      {"near on layer 8 too", 100, 1 << 8, true, [&] { nearBox->gameObject()->set_layer(8); }, "near"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one scene, so whatever an earlier setup changed is put back first; otherwise
    // a box disabled in one case would stay disabled in the next.
    nearBox->set_enabled(true);
    nearBox->isTrigger = false;
    nearBox->gameObject()->SetActive(true);
    nearBox->gameObject()->set_layer(0);
    c.setup();
    RaycastHit hit;
    bool got = Physics::Raycast(Vector3::zero(), Vector3::forward(), hit, c.maxDistance, c.mask, c.hitTriggers);
    if (!c.expected) {
      EXPECT_FALSE(got);
      continue;
    }
    // Ends the whole test on a miss, because the next line reads hit.collider.
    ASSERT_TRUE(got);
    EXPECT_EQ(hit.collider->gameObject()->name(), c.expected);
  }
}

TEST_F(PhysicsTest, HitPointNormalAndDistancePerShape) {
  // A box rotated 90 degrees about y and scaled: its local z extent becomes world x.
  Ref<BoxCollider> box = Box("box", {0, 0, 0}, {1, 1, 4});
  box->transform()->set_rotation(Quaternion::Euler(0, 90, 0));
  // Scale acts on local axes before the rotation, so the factor 2 widens the box along world z.
  // Applied to world x instead, the two distances would be 6 and 9.5, not 8 and 9.
  box->transform()->set_localScale({2, 1, 1});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3(-10, 0, 0), Vector3::right(), hit));
  EXPECT_NEAR(hit.distance, 8.0f, 1e-4f);  // half of 4 along world x
  EXPECT_NEAR(hit.normal.x, -1.0f, 1e-5f);
  ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, -10), Vector3::forward(), hit));
  EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);  // half of 1 × scale 2, now along z
  // Each shape is switched off once checked, so that it cannot block the rays meant for the next
  // one.
  box->gameObject()->SetActive(false);

  Ref<GameObject> s = GameObject::Create("sphere");
  s->transform()->set_position({0, 3, 0});
  auto sphere = s->AddComponent<SphereCollider>();
  sphere->radius = 1.0f;
  // An offset from the object's position; if it were ignored, the ray would hit at 9 and not at
  // 10.
  sphere->center = {0, 0, 1};
  ASSERT_TRUE(Physics::Raycast(Vector3(0, 3, -10), Vector3::forward(), hit));
  EXPECT_NEAR(hit.distance, 10.0f, 1e-4f);  // centre at z = 1, radius 1
  EXPECT_NEAR(hit.point.z, 0.0f, 1e-4f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
  s->SetActive(false);

  Ref<GameObject> c = GameObject::Create("capsule");
  auto cap = c->AddComponent<CapsuleCollider>();
  cap->radius = 0.5f;
  // The height includes both round ends, so the straight part is 3 - 2 × 0.5 = 2 long, from z = -1
  // to 1.
  cap->height = 3.0f;
  cap->direction = 2;  // along z: spans z = -1.5 ... 1.5
  ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, -10), Vector3::forward(), hit));
  EXPECT_NEAR(hit.distance, 8.5f, 1e-4f);
  ASSERT_TRUE(Physics::Raycast(Vector3(0, 10, 0.8f), Vector3::down(), hit));
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);  // side of the capsule
  ASSERT_TRUE(Physics::Raycast(Vector3(0, 10, 1.3f), Vector3::down(), hit));
  // z = 1.3 is 0.3 past the cap's centre, where the surface is at y = sqrt(0.25 - 0.09) = 0.4,
  // giving 9.6. At z = 1.6 the ray passes beyond the end at 1.5 and misses.
  EXPECT_NEAR(hit.distance, 10.0f - std::sqrt(0.25f - 0.09f), 1e-4f);  // cap round z = 1
  EXPECT_FALSE(Physics::Raycast(Vector3(0, 10, 1.6f), Vector3::down()));
  // A ray that starts inside a collider does not hit it.
  EXPECT_FALSE(Physics::Raycast(Vector3(0, 0, 0), Vector3::up()));
  // Degenerate rays.
  EXPECT_FALSE(Physics::Raycast(Vector3(0, 0, -10), Vector3::zero()));
  EXPECT_FALSE(Physics::Raycast(Vector3(0, 0, -10), Vector3::forward(), 0.0f));
}

TEST_F(PhysicsTest, ColliderFollowsTransformMovedInTheSameFrame) {
  HeadlessBackend backend;
  Ref<GameObject> parent = GameObject::Create("parent");
  Ref<BoxCollider> box = Box("child", {0, 0, 0});
  box->transform()->SetParent(parent->transform());
  box->transform()->set_localPosition({0, 0, 5});
  // One frame runs before the first query, so the moves below change a collider that the engine
  // has already stepped with.
  backend.Step();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);

  // Moving the parent (no frame in between) moves the collider.
  parent->transform()->set_position({0, 0, 3});
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
  EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);
  // Scaling the parent scales offset and size.
  parent->transform()->set_localScale({1, 1, 2});
  // The child's offset of 5 becomes 10 and its depth of 1 becomes 2, so it spans z = 12 to 14 in
  // the world, which is also what bounds() reports.
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
  EXPECT_NEAR(hit.distance, 3 + 10 - 1, 1e-4f);
  Bounds b = box->bounds();
  EXPECT_NEAR(b.center.z, 13.0f, 1e-4f);
  EXPECT_NEAR(b.size().z, 2.0f, 1e-4f);
  // Size changes take effect at once as well.
  box->size = {1, 1, 3};
  // Size is in local units: 3 × scale 2 = 6 deep, so the front face is at 13 - 3 = 10.
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
  EXPECT_NEAR(hit.distance, 10.0f, 1e-4f);
}

TEST_F(PhysicsTest, CollidersCreatedDestroyedAndResetWithTheEngine) {
  Ref<BoxCollider> a = Box("a", {0, 0, 5});
  Ref<BoxCollider> b = Box("b", {0, 0, 8});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
  EXPECT_EQ(hit.collider, a);
  Object::DestroyImmediate(a);  // the component alone
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
  EXPECT_EQ(hit.collider, b);
  // A copy collides where the copy is.
  Ref<GameObject> copy = Object::Instantiate(b->gameObject(), Vector3(0, 0, 2), Quaternion::identity());
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
  EXPECT_EQ(hit.collider->gameObject(), copy);
  // Counts b and its copy; a left the count when its component was destroyed.
  EXPECT_EQ(Physics::activeColliderCount(), 2);
  // Reset removes colliders from the world even while a test still holds references to them, as a,
  // b and copy do here.
  Engine::Reset();
  EXPECT_EQ(Physics::activeColliderCount(), 0);
  EXPECT_FALSE(Physics::Raycast(Vector3::zero(), Vector3::forward()));
}

TEST_F(PhysicsTest, RaycastAllSphereCastAllAndOverlapSphere) {
  Box("a", {0, 0, 3});
  Box("b", {0, 0, 6});
  Box("side", {0.9f, 0, 9});
  Box("start", {0, 0, 0}, {0.5f, 0.5f, 0.5f});

  // The ray starts outside the "start" box, whose face is at z = -0.25, and hits come sorted by
  // distance. "side" begins at x = 0.4 and is missed by a ray at x = 0.
  std::vector<RaycastHit> ray = Physics::RaycastAll(Vector3(0, 0, -0.5f), Vector3::forward(), 20);
  ASSERT_EQ(ray.size(), 3u);
  EXPECT_EQ(ray[0].collider->gameObject()->name(), "start");
  EXPECT_NEAR(ray[0].distance, 0.25f, 1e-4f);
  EXPECT_EQ(ray[1].collider->gameObject()->name(), "a");
  EXPECT_NEAR(ray[1].distance, 3.0f, 1e-4f);
  EXPECT_EQ(ray[2].collider->gameObject()->name(), "b");
  EXPECT_EQ(Physics::RaycastAll(Vector3(0, 0, -0.5f), Vector3::forward(), 3.2f).size(), 2u);

  // A sphere of radius 0.5 grazes the edge of the side box (x = 0.4, z = 8.5) and touches
  // "start" at the beginning.
  std::vector<RaycastHit> sweep = Physics::SphereCastAll(Vector3::zero(), 0.5f, Vector3::forward(), 20);
  std::vector<std::string> names;
  for (const auto& h : sweep) names.push_back(h.collider->gameObject()->name());
  EXPECT_EQ(names, (std::vector<std::string>{"start", "a", "b", "side"}));
  EXPECT_EQ(sweep[0].distance, 0.0f);
  EXPECT_NEAR(sweep[1].distance, 2.0f, 0.01f);  // face at z = 2.5, minus the radius
  // The sphere touches the edge when its centre is 0.5 from it: 8.5 - sqrt(0.25 - 0.16) = 8.2.
  EXPECT_NEAR(sweep[3].distance, 8.2f, 0.01f);
  EXPECT_TRUE(Physics::SphereCastAll(Vector3::zero(), 0.5f, Vector3::forward(), 20, 1 << 5).empty());
  // A zero radius is refused with an exception and is not treated as a plain ray.
  EXPECT_THROW(Physics::SphereCastAll(Vector3::zero(), 0.0f, Vector3::forward()), std::invalid_argument);

  std::vector<Ref<Collider>> overlap = Physics::OverlapSphere(Vector3(0, 0, 4.4f), 1.0f);
  ASSERT_EQ(overlap.size(), 1u);  // "a" ends at 3.5, "b" begins at 5.5
  EXPECT_EQ(overlap[0]->gameObject()->name(), "a");
  EXPECT_EQ(Physics::OverlapSphere(Vector3(0, 0, 4.5f), 0.9f).size(), 0u);
  // The sphere spans z = 3.5 to 5.5 and just touches both faces, so contact counts as overlap.
  // With radius 0.9 it spans 3.6 to 5.4 and finds neither.
  EXPECT_EQ(Physics::OverlapSphere(Vector3(0, 0, 4.5f), 1.0f).size(), 2u);
}

TEST_F(PhysicsTest, TriggerEnterReachesBothObjectsOnceAndExitOnSeparation) {
  HeadlessBackend backend;
  Ref<BoxCollider> zone = Box("zone", {0, 0, 0});
  zone->isTrigger = true;
  auto zoneProbe = zone->gameObject()->AddComponent<TriggerProbe>();
  Ref<BoxCollider> mover = Box("mover", {0, 0, 3});
  auto moverProbe = mover->gameObject()->AddComponent<TriggerProbe>();
  Ref<BoxCollider> bystander = Box("bystander", {5, 0, 0});  // solid, never near the trigger

  backend.StepFrames(5);
  EXPECT_TRUE(zoneProbe->events.empty());
  mover->transform()->set_position({0, 0, 0.8f});  // overlapping by 0.2
  // The overlap lasts for ten frames, yet one entry is expected: enter marks the start of contact
  // and is not repeated.
  backend.StepFrames(10);
  EXPECT_EQ(zoneProbe->events, std::vector<std::string>{"enter:mover"});
  EXPECT_EQ(moverProbe->events, std::vector<std::string>{"enter:zone"});
  mover->transform()->set_position({0, 0, 3});
  backend.StepFrames(3);
  EXPECT_EQ(zoneProbe->events, (std::vector<std::string>{"enter:mover", "exit:mover"}));
  EXPECT_EQ(moverProbe->events, (std::vector<std::string>{"enter:zone", "exit:zone"}));

  // A disabled collider is seen by no trigger; enabling it inside the zone is a new entry.
  mover->set_enabled(false);
  // The mover was switched off while apart from the zone, so no exit is due and the count stays at
  // 2 although it now sits inside.
  mover->transform()->set_position({0, 0, 0});
  backend.StepFrames(3);
  EXPECT_EQ(zoneProbe->events.size(), 2u);
  mover->set_enabled(true);
  backend.StepFrames(3);
  EXPECT_EQ(zoneProbe->events.back(), "enter:mover");
  EXPECT_EQ(zoneProbe->events.size(), 3u);
  (void)bystander;
}

TEST_F(PhysicsTest, TriggerCallbackExceptionIsLoggedAndTheOtherSideStillCalled) {
  HeadlessBackend backend;
  // Must exist before the frames run, so that it captures the error logged during them.
  LogCapture log;
  Ref<BoxCollider> zone = Box("zone", {0, 0, 0});
  zone->isTrigger = true;
  auto zoneProbe = zone->gameObject()->AddComponent<TriggerProbe>();
  zoneProbe->throwOnEnter = true;
  Ref<BoxCollider> bullet = Box("bullet", {0, 0, 0.5f}, {0.2f, 0.2f, 0.2f});
  auto bulletProbe = bullet->gameObject()->AddComponent<TriggerProbe>();
  backend.StepFrames(3);
  // Three frames of overlap give one event, so a callback that threw is not called again for the
  // same contact.
  EXPECT_EQ(zoneProbe->events.size(), 1u);
  EXPECT_EQ(bulletProbe->events, std::vector<std::string>{"enter:zone"});
  EXPECT_TRUE(log.Contains("TriggerProbe.OnTriggerEnter: probe failure"));
}

TEST_F(PhysicsTest, ImpulseForceAndTorqueMoveABody) {
  HeadlessBackend backend;
  Ref<GameObject> go = GameObject::Create("cartridge");
  go->transform()->set_position({0, 10, 0});
  auto box = go->AddComponent<BoxCollider>();
  box->size = {0.1f, 0.1f, 0.3f};
  auto rb = go->AddComponent<Rigidbody>();
  rb->mass = 2.0f;
  rb->angularDrag = 0.0f;
  rb->AddForce(Vector3(2, 6, 0), ForceMode::Impulse);
  // For a solid box of mass 2, 0.1 by 0.1 across z, the inertia is 2 / 12 × 0.02 = 0.0033, so this
  // impulse would give about 3 rad/s. The check below asks only for more than 0.1.
  rb->AddTorque(Vector3(0, 0, 0.01f), ForceMode::Impulse);
  EXPECT_EQ(rb->velocity(), Vector3::zero());  // applied at the next fixed step

  // A frame need not contain a fixed step, so frames are run until the first one has happened, at
  // most ten.
  ASSERT_TRUE(backend.StepUntil([] { return Time::fixedTime() > 0.0f; }, 10));
  Vector3 v = rb->velocity();
  EXPECT_NEAR(v.x, 1.0f, 1e-4f);  // impulse / mass
  EXPECT_GT(v.y, 2.0f);           // 3 minus gravity so far
  EXPECT_LT(v.y, 3.0f);
  EXPECT_GT(rb->angularVelocity().z, 0.1f);
  Quaternion r0 = go->transform()->rotation();
  Vector3 p0 = go->transform()->position();
  backend.StepFrames(10);
  Vector3 p1 = go->transform()->position();
  EXPECT_GT(p1.x, p0.x);
  EXPECT_GT(Quaternion::Angle(r0, go->transform()->rotation()), 1.0f);
  EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-3f);

  // A transform moved by code moves the body there.
  go->transform()->set_position({50, 10, 0});
  backend.Step();
  // The tolerance leaves room for the body's own drift of about 1 unit per second during the
  // frame.
  EXPECT_NEAR(go->transform()->position().x, 50.0f, 0.2f);
}

TEST_F(PhysicsTest, BodyFallsOntoAStaticColliderAndRests) {
  HeadlessBackend backend;
  Box("ground", {0, -0.5f, 0}, {10, 1, 10});
  Ref<GameObject> ball = GameObject::Create("ball");
  ball->transform()->set_position({0, 3, 0});
  ball->AddComponent<SphereCollider>()->radius = 0.5f;
  auto rb = ball->AddComponent<Rigidbody>();
  // The ball falls 2.5 from y = 3 to its rest at 0.5, which takes about 0.7 s; the remaining time
  // lets it settle.
  backend.StepSeconds(3.0);
  EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.05f);
  EXPECT_NEAR(rb->velocity().magnitude(), 0.0f, 0.05f);
  // The collider of the body is found by rays where the body came to rest.
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3(0, 5, 0), Vector3::down(), hit));
  EXPECT_EQ(hit.collider->gameObject(), ball);
  EXPECT_EQ(hit.rigidbody(), rb);

  // Without gravity a body keeps its velocity.
  Ref<GameObject> drifter = GameObject::Create("drifter");
  drifter->transform()->set_position({0, 20, 0});
  auto rb2 = drifter->AddComponent<Rigidbody>();
  rb2->useGravity = false;
  // VelocityChange sets the speed without regard to mass, so 4 units per second for 1 s lead to z
  // = 4, give or take a few steps.
  rb2->AddForce(Vector3(0, 0, 4), ForceMode::VelocityChange);
  backend.StepSeconds(1.0);
  EXPECT_NEAR(drifter->transform()->position().y, 20.0f, 1e-4f);
  EXPECT_NEAR(drifter->transform()->position().z, 4.0f, 0.3f);
}

TEST(PlaneTest, RaycastInFrontBehindAndParallel) {
  Plane ground(Vector3::up(), Vector3::zero());
  float enter = 0;
  EXPECT_TRUE(ground.Raycast(Ray({0, 10, 0}, {0, -1, 1}), enter));
  // The direction given has length sqrt(2), but enter is a true distance along the normalized ray:
  // 10 × sqrt(2), not 10.
  EXPECT_NEAR(enter, 10.0f * std::sqrt(2.0f), 1e-4f);
  EXPECT_FALSE(ground.Raycast(Ray({0, 10, 0}, {0, 1, 0}), enter));
  // A miss still writes enter: negative when the plane lies behind the ray, 0 when the ray is
  // parallel. The return value therefore decides whether there was a hit.
  EXPECT_LT(enter, 0.0f);
  EXPECT_FALSE(ground.Raycast(Ray({0, 10, 0}, {1, 0, 0}), enter));
  EXPECT_EQ(enter, 0.0f);
}

}  // namespace
