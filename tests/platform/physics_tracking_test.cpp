// Change tracking of the physics world: queries see every kind of change made since the last
// one, without a frame in between, while colliders that did not change are not looked at.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace tl::test {
namespace {

class PhysicsTrackingTest : public EngineFixture {
 protected:
  static Ref<BoxCollider> Box(const char* name, Vector3 pos, const Ref<Transform>& parent = nullptr) {
    Ref<GameObject> go = GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent, false);
    go->transform()->set_localPosition(pos);
    return go->AddComponent<BoxCollider>();
  }
  // The name of what a ray from the origin along +z hits first, or "".
  static std::string Ahead(int mask = Physics::AllLayers) {
    RaycastHit hit;
    if (!Physics::Raycast(Vector3::zero(), Vector3::forward(), hit, 100.0f, mask)) return "";
    return hit.collider->gameObject()->name();
  }
};

TEST_F(PhysicsTrackingTest, EveryKindOfChangeIsSeenByTheNextQuery) {
  Ref<GameObject> root = GameObject::Create("root");
  Ref<BoxCollider> near = Box("near", {0, 0, 5}, root->transform());
  Ref<BoxCollider> far = Box("far", {0, 0, 10});
  EXPECT_EQ(Ahead(), "near");
  // The parent moves: its child's collider goes with it.
  root->transform()->set_position({3, 0, 0});
  EXPECT_EQ(Ahead(), "far");
  root->transform()->set_position({0, 0, 0});
  EXPECT_EQ(Ahead(), "near");
  // Activation of an ancestor, the collider's switch and the object's layer.
  root->SetActive(false);
  EXPECT_EQ(Ahead(), "far");
  root->SetActive(true);
  EXPECT_EQ(Ahead(), "near");
  near->set_enabled(false);
  EXPECT_EQ(Ahead(), "far");
  near->set_enabled(true);
  near->gameObject()->set_layer(8);
  EXPECT_EQ(Ahead(1 << 0), "far");
  EXPECT_EQ(Ahead(1 << 8), "near");
  // Re-parenting under a moved parent, local moves, shape fields.
  Ref<GameObject> side = GameObject::Create("side");
  side->transform()->set_position({5, 0, 0});
  near->transform()->SetParent(side->transform(), false);
  EXPECT_EQ(Ahead(), "far");
  near->transform()->set_localPosition({-5, 0, 2});
  EXPECT_EQ(Ahead(), "near");
  far->transform()->set_localPosition({0, 0, 1.5f});
  EXPECT_EQ(Ahead(), "far");
  far->size = Vector3(1, 1, 0.1f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
  EXPECT_NEAR(hit.distance, 1.45f, 1e-4f);
  // A collider made and queried within one frame, and one destroyed at once.
  Box("new", {0, 0, 1});
  EXPECT_EQ(Ahead(), "new");
  Object::DestroyImmediate(Ref<Object>(GameObject::Find("new")));
  EXPECT_EQ(Ahead(), "far");
}

TEST_F(PhysicsTrackingTest, ObjectDestroyedWhileListedAsChangedLeavesNoTrace) {
  Ref<BoxCollider> a = Box("a", {0, 0, 5});
  a->transform()->set_position({0, 0, 6});  // listed
  Object::DestroyImmediate(Ref<Object>(a->gameObject()));
  EXPECT_EQ(Ahead(), "");
  Box("b", {0, 0, 7});
  EXPECT_EQ(Ahead(), "b");
  backend.StepFrames(3);
  EXPECT_EQ(Errors(), 0u);
}

struct Counter : MonoBehaviour {
  int enters = 0;
  void OnTriggerEnter(Ref<Collider>) override { ++enters; }
};

TEST_F(PhysicsTrackingTest, ColliderMovedUnderABodyBelongsToIt) {
  // A kinematic body with a trigger; a solid box nearby. Once the box is a child of the body,
  // the two are parts of one body and no longer meet.
  Ref<GameObject> body = GameObject::Create("body");
  Ref<Rigidbody> rb = body->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  Ref<SphereCollider> zone = body->AddComponent<SphereCollider>();
  zone->isTrigger = true;
  zone->radius = 1.0f;
  Ref<Counter> counter = body->AddComponent<Counter>();
  Ref<BoxCollider> box = Box("box", {0, 0, 20});
  backend.StepFrames(3);
  box->transform()->SetParent(body->transform(), false);
  box->transform()->set_localPosition({0, 0, 0.5f});
  backend.StepFrames(3);
  EXPECT_EQ(counter->enters, 0);
  // Back out of the body, it meets the trigger again.
  box->transform()->SetParent(nullptr, true);
  backend.StepFrames(3);
  EXPECT_EQ(counter->enters, 1);
  // The layer matrix keeps the two apart as well.
  box->transform()->set_position({0, 0, 20});
  box->gameObject()->set_layer(13);
  body->set_layer(14);
  Physics::IgnoreLayerCollision(13, 14);
  backend.StepFrames(3);
  box->transform()->set_position({0, 0, 0.5f});
  backend.StepFrames(3);
  EXPECT_EQ(counter->enters, 1);
  Physics::ResetLayerCollisions();
}

TEST_F(PhysicsTrackingTest, ColliderDeepUnderANewParentFollowsIt) {
  // root/mid/leaf with the collider on leaf; mid moves under a parent that never held a
  // collider, which then moves.
  Ref<GameObject> root = GameObject::Create("root");
  Ref<GameObject> mid = GameObject::Create("mid");
  mid->transform()->SetParent(root->transform(), false);
  Ref<BoxCollider> leaf = Box("leaf", {0, 0, 5}, mid->transform());
  EXPECT_EQ(Ahead(), "leaf");
  Ref<GameObject> carrier = GameObject::Create("carrier");
  Ref<GameObject> holder = GameObject::Create("holder");
  holder->transform()->SetParent(carrier->transform(), false);
  EXPECT_EQ(Ahead(), "leaf");
  mid->transform()->SetParent(holder->transform(), false);
  carrier->transform()->set_position({4, 0, 0});
  EXPECT_EQ(Ahead(), "");
  carrier->transform()->set_position({0, 0, 0});
  holder->transform()->set_localPosition({0, 0, 2});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
  EXPECT_NEAR(hit.distance, 6.5f, 1e-4f);
}

TEST_F(PhysicsTrackingTest, KinematicBodyPushesADynamicBodyThatCameLater) {
  // The kinematic box runs for a while with no dynamic body around, then one is put in its way.
  Ref<GameObject> pusher = GameObject::Create("pusher");
  Ref<Rigidbody> prb = pusher->AddComponent<Rigidbody>();
  prb->isKinematic = true;
  pusher->AddComponent<BoxCollider>();
  for (int i = 0; i < 10; ++i) {
    pusher->transform()->set_position({-3.0f + 0.05f * static_cast<float>(i), 0, 0});
    backend.Step();
  }
  Ref<GameObject> ball = GameObject::Create("ball");
  ball->transform()->set_position({0.2f, 0, 0});
  Ref<Rigidbody> brb = ball->AddComponent<Rigidbody>();
  brb->useGravity = false;
  ball->AddComponent<SphereCollider>()->radius = 0.5f;
  backend.Step();
  EXPECT_FLOAT_EQ(brb->velocity().x, 0.0f);
  for (int i = 10; i < 60; ++i) {
    pusher->transform()->set_position({-3.0f + 0.05f * static_cast<float>(i), 0, 0});
    backend.Step();
  }
  EXPECT_GT(brb->velocity().x, 0.5f);
  EXPECT_GT(ball->transform()->position().x, 0.5f);
}

TEST_F(PhysicsTrackingTest, ChangesOnLayersAQuerySkipsAreSeenByTheFirstQueryThatLooks) {
  Ref<BoxCollider> a = Box("a", {0, 0, 5});
  a->gameObject()->set_layer(8);
  Ref<BoxCollider> b = Box("b", {0, 0, 9});
  EXPECT_EQ(Ahead(1 << 8), "a");
  // a moves while only layer 0 is asked about, for several frames.
  for (int i = 0; i < 3; ++i) {
    a->transform()->set_position({0, 0, 2.0f + static_cast<float>(i)});
    EXPECT_EQ(Ahead(1 << 0), "b");
    backend.Step();
  }
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit, 100.0f, 1 << 8));
  EXPECT_NEAR(hit.distance, 3.5f, 1e-4f);
  // Switched off and moved to layer 0 while layer 0 is not asked about: neither layer finds it
  // where it was.
  a->set_enabled(false);
  EXPECT_EQ(Ahead(1 << 9), "");
  EXPECT_EQ(Ahead(1 << 8), "");
  a->set_enabled(true);
  a->gameObject()->set_layer(0);
  EXPECT_EQ(Ahead(1 << 8), "");
  EXPECT_EQ(Ahead(1 << 0), "a");
  // The first query after a move to a new layer is on that layer.
  a->gameObject()->set_layer(9);
  EXPECT_EQ(Ahead(1 << 9), "a");
  // A parent that never held a collider on layer 9 moves it; only layer 9 is asked about.
  Ref<GameObject> carrier = GameObject::Create("carrier");
  a->transform()->SetParent(carrier->transform(), true);
  EXPECT_EQ(Ahead(1 << 9), "a");
  carrier->transform()->set_position({5, 0, 0});
  EXPECT_EQ(Ahead(1 << 9), "");
}

TEST_F(PhysicsTrackingTest, RaysAgreeWhetherTheirLayersHoldFewOrManyColliders) {
  // 40 boxes along +z on layer 8, every other one off the ray's line; layer 9 gets the
  // boxes moved to it one by one, so each layer passes from few to many colliders.
  std::vector<Ref<BoxCollider>> boxes;
  for (int i = 0; i < 40; ++i) {
    float x = (i % 2 == 0) ? 0.0f : 3.0f;
    boxes.push_back(Box(("b" + std::to_string(i)).c_str(), {x, 0, 60.0f - static_cast<float>(i)}));
    boxes.back()->gameObject()->set_layer(8);
  }
  auto nearest = [](int mask) {
    RaycastHit hit;
    return Physics::Raycast(Vector3::zero(), Vector3::forward(), hit, 100.0f, mask) ? hit.distance : -1.0f;
  };
  // The nearest box on the line is b38 at z = 22.
  EXPECT_NEAR(nearest(1 << 8), 21.5f, 1e-4f);
  EXPECT_EQ(nearest(1 << 9), -1.0f);
  for (int i = 39; i >= 0; --i) {
    boxes[static_cast<std::size_t>(i)]->gameObject()->set_layer(9);
    float z8 = -1.0f, z9 = -1.0f;  // what a ray must find on each layer now
    for (int k = 0; k < 40; k += 2) {
      float d = 60.0f - static_cast<float>(k) - 0.5f;
      if (k >= i) z9 = d; else z8 = d;
    }
    ASSERT_NEAR(nearest(1 << 8), z8, 1e-4f) << "after moving b" << i;
    ASSERT_NEAR(nearest(1 << 9), z9, 1e-4f) << "after moving b" << i;
    ASSERT_NEAR(nearest((1 << 8) | (1 << 9)), 21.5f, 1e-4f);
  }
  // Switched off and destroyed ones leave their layer's list.
  boxes[38]->set_enabled(false);
  EXPECT_NEAR(nearest(1 << 9), 23.5f, 1e-4f);
  Object::DestroyImmediate(Ref<Object>(boxes[36]->gameObject()));
  EXPECT_NEAR(nearest(1 << 9), 25.5f, 1e-4f);
}

TEST_F(PhysicsTrackingTest, BodyShapeTakesAPartOnALayerThatMeetsNothing) {
  // The part's own layer ignores every layer; as a part of the crate it still gives the crate
  // its shape, so the crate lands on the floor.
  for (int l = 0; l < 32; ++l) Physics::IgnoreLayerCollision(13, l);
  Ref<BoxCollider> floor = Box("floor", {0, -1, 0});
  floor->size = Vector3(10, 1, 10);
  Ref<GameObject> crate = GameObject::Create("crate");
  crate->AddComponent<Rigidbody>();
  backend.StepFrames(2);
  Ref<BoxCollider> part = Box("part", {0, 3, 0});
  part->gameObject()->set_layer(13);
  backend.StepFrames(2);
  part->transform()->SetParent(crate->transform(), false);
  part->transform()->set_localPosition({0, 0, 0});
  backend.StepFrames(120);
  EXPECT_NEAR(crate->transform()->position().y, 0.0f, 0.05f);
  Physics::ResetLayerCollisions();
}

}  // namespace
}  // namespace tl::test
