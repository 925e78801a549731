/*
 * Runs the transform, component-finder, animator, cone-cast, director, camera and mesh helpers on
 * small hand-built scenes and compares the results with figures worked out by hand. The fixture
 * resets the engine around each test, and the tests build their objects through
 * GameObject::Create, often by way of Make. The finder tests hand over a callback that appends to
 * a local list, so the list shows what was reported and in what order, while the returned bool
 * says whether anything was found. Those lists grow from call to call until they are cleared, so
 * an expected list can cover several calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "util/AnimatorExtensions.h"
#include "util/CameraExtensions.h"
#include "util/DirectorBindingExtensions.h"
#include "util/MeshExtensions.h"
#include "util/RaycastExtensions.h"
#include "util/TransformExtensions.h"
#include "util/Vector3Extensions.h"

namespace tl {
namespace {

using TE = TransformExtensions;

// The id tells apart several components of this type on one object, so a test can see which one a
// finder reported.
struct Marker : MonoBehaviour {
  std::string id;
  explicit Marker(std::string i = "") : id(std::move(i)) {}
};
// Not attached to any object here, so searching for it shows the not-found path.
struct Other : MonoBehaviour {};

// Clone copies the whole object, so a clone keeps both its type and its id;
// FindBehaviourOnAnAnimator depends on both.
struct Wave : StateMachineBehaviour {
  int id = 0;
  explicit Wave(int i) : id(i) {}
  std::shared_ptr<StateMachineBehaviour> Clone() const override {
    return std::make_shared<Wave>(*this);
  }
};
// No state of the test's controller holds one, which makes it the type that must not be found.
struct Unused : StateMachineBehaviour {
  std::shared_ptr<StateMachineBehaviour> Clone() const override {
    return std::make_shared<Unused>(*this);
  }
};

// Compares each component by absolute difference. Angles are not wrapped, so 359.9999 against 0
// fails although the directions agree. A failure is reported at these lines, not at the caller's.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Holds no state of its own; the scene lives in the engine, which is reset on both sides so that a
// test starts without its neighbour's objects.
class TransformExtensionsTest : public ::testing::Test {
 protected:
  void SetUp() override { Engine::Reset(); }
  void TearDown() override { Engine::Reset(); }

  // Without a parent the object stays at the top of the hierarchy. Siblings end up in the order of
  // the calls, and the finder tests rely on that order.
  Ref<Transform> Make(const std::string& name, const Ref<Transform>& parent = nullptr) {
    Ref<Transform> t = GameObject::Create(name)->transform();
    if (parent) t->SetParent(parent, false);
    return t;
  }
  // Reads the names at the time of the call, so every transform in the list must still be alive.
  static std::vector<std::string> Names(const std::vector<Ref<Transform>>& ts) {
    std::vector<std::string> n;
    for (const auto& t : ts) n.push_back(t->gameObject()->name());
    return n;
  }
};

// The parent sits at x = 10 without rotation or scale, so world x is local x plus 10 while y and z
// are the same in both spaces.
TEST_F(TransformExtensionsTest, PositionFamiliesWorkInWorldOrLocalSpace) {
  Ref<Transform> parent = Make("parent");
  parent->set_position({10, 0, 0});
  Ref<Transform> t = Make("t", parent);
  t->set_localPosition({1, 2, 3});

  // World x = 0 needs local x = 0 - 10 = -10.
  TE::SetPositionX(t, 0);
  ExpectNear(t->position(), {0, 2, 3});
  ExpectNear(t->localPosition(), {-10, 2, 3});
  TE::AddPositionZ(t, 1);
  TE::AddPositionY(t, -2);
  ExpectNear(t->position(), {0, 0, 4});
  // The Vector2 overloads write x and y and leave z alone, here at 3 + 1 = 4.
  TE::SetPosition(t, Vector2{5, 6});
  ExpectNear(t->position(), {5, 6, 4});
  TE::AddPosition(t, Vector2{1, 1});
  ExpectNear(t->position(), {6, 7, 4});
  TE::SetPositionZ(t, 9);
  TE::SetPositionY(t, 1);
  TE::AddPositionX(t, 1);
  ExpectNear(t->position(), {7, 1, 9});

  // Local x = 0 is world x = 10; y and z keep the 1 and 9 set through the world setters.
  TE::SetLocalPositionX(t, 0);
  ExpectNear(t->position(), {10, 1, 9});
  // From local (0, 1, 9): set to (1, 2, 9), add to (1.5, 2.5, 10), then y is set to 3.
  TE::SetLocalPosition(t, Vector2{1, 2});
  TE::AddLocalPositionX(t, 0.5f);
  TE::AddLocalPositionY(t, 0.5f);
  TE::AddLocalPositionZ(t, 1);
  TE::SetLocalPositionY(t, 3);
  ExpectNear(t->localPosition(), {1.5f, 3, 10});
  // Takes x and y back to 0 and z is then cleared, so the child lands on its parent at (10, 0, 0).
  TE::AddLocalPosition(t, Vector2{-1.5f, -3});
  TE::SetLocalPositionZ(t, 0);
  ExpectNear(t->position(), {10, 0, 0});
}

// Turns about a single axis simply add up between parent and child, which gives exact figures to
// compare; the scale half works on the local scale alone.
TEST_F(TransformExtensionsTest, EulerAndScaleFamilies) {
  Ref<Transform> parent = Make("parent");
  TE::SetEulerAnglesY(parent, 90);
  ExpectNear(parent->eulerAngles(), {0, 90, 0});
  Ref<Transform> t = Make("t", parent);
  // World y is the parent's 90 plus the local 30.
  TE::SetLocalEulerAnglesY(t, 30);
  ExpectNear(t->eulerAngles(), {0, 120, 0});
  // Adding in world space gives 120 + 30 = 150, which is 150 - 90 = 60 in local space.
  TE::AddEulerAnglesY(t, 30);
  ExpectNear(t->eulerAngles(), {0, 150, 0});
  ExpectNear(t->localEulerAngles(), {0, 60, 0});
  TE::AddLocalEulerAnglesY(t, -60);
  ExpectNear(t->localEulerAngles(), {0, 0, 0});
  TE::SetLocalEulerAnglesZ(t, 45);
  TE::AddLocalEulerAnglesZ(t, 45);
  ExpectNear(t->localEulerAngles(), {0, 0, 90});
  // The second call must read back the 10 written by the first, giving 20. The parent still has
  // its 90 about y, and the tolerance is wider than elsewhere in this test.
  TE::SetEulerAnglesX(parent, 10);
  TE::AddEulerAnglesX(parent, 10);
  EXPECT_NEAR(parent->eulerAngles().x, 20, 1e-3f);

  // A single float sets all three axes, whereas the Vector2 overload below keeps z at 2.
  TE::SetLocalScale(t, 2.0f);
  ExpectNear(t->localScale(), {2, 2, 2});
  TE::SetLocalScale(t, Vector2{3, 4});
  ExpectNear(t->localScale(), {3, 4, 2});
  // (3 * 2, 4 * 0.5, 2) = (6, 2, 2); the single-axis calls then give 6 * 0.5 = 3, 2 * 2 = 4 and 2
  // * 3 = 6.
  TE::MulLocalScale(t, Vector2{2, 0.5f});
  ExpectNear(t->localScale(), {6, 2, 2});
  TE::MulLocalScaleZ(t, 3);
  TE::MulLocalScaleX(t, 0.5f);
  TE::MulLocalScaleY(t, 2);
  ExpectNear(t->localScale(), {3, 4, 6});
  // The float is added to each axis, z included.
  TE::AddLocalScale(t, 1);
  ExpectNear(t->localScale(), {4, 5, 7});
  TE::SetLocalScaleX(t, 1);
  TE::SetLocalScaleY(t, 1);
  TE::SetLocalScaleZ(t, 1);
  ExpectNear(t->localScale(), {1, 1, 1});
}

// In the world a is at (0, 0, 100) and b at (3, 4, 0), about 100.1 apart. The local checks compare
// the raw local positions, (0, 0, 0) and (3, 4, 0), although the two have different parents, and
// get exactly 5.
TEST_F(TransformExtensionsTest, NearChecks) {
  Ref<Transform> parent = Make("parent");
  parent->set_position({0, 0, 100});
  Ref<Transform> a = Make("a", parent);
  Ref<Transform> b = Make("b");
  a->set_localPosition({0, 0, 0});
  b->set_position({3, 4, 0});
  EXPECT_FALSE(TE::NearCheck(a, b, 5));  // a is at z = 100 in the world
  // A distance equal to the limit counts as near.
  EXPECT_TRUE(TE::LocalNearCheck(a, b, 5));
  EXPECT_FALSE(TE::LocalNearCheck(a, b, 4.9f));
  EXPECT_TRUE(TE::NearCheckX(a, b, 3));
  EXPECT_FALSE(TE::NearCheckY(a, b, 3.9f));
  EXPECT_FALSE(TE::NearCheckZ(a, b, 99));
  // Equal coordinates pass even with a limit of 0.
  EXPECT_TRUE(TE::LocalNearCheckZ(a, b, 0));
  EXPECT_TRUE(TE::LocalNearCheckY(a, b, 4));
  EXPECT_FALSE(TE::LocalNearCheckX(a, b, 2.9f));
  // The overloads with a point read it in the space of the check: world here, the space of a's
  // parent on the next line.
  EXPECT_TRUE(TE::NearCheck(a, Vector3{0, 0, 101}, 1));
  EXPECT_TRUE(TE::LocalNearCheck(a, Vector3{0, 1, 0}, 1));
}

TEST_F(TransformExtensionsTest, SignedGroundAngleOfATransform) {
  Ref<Transform> t = Make("t");
  Ref<Transform> target = Make("target");
  target->set_position({1, 5, 0});
  // Height is ignored: the target's offset (1, 5, 0) counts as (1, 0), which is a quarter turn to
  // the right of +Z.
  EXPECT_NEAR(TE::ForwardToTargetPositionXZAngle(t, target), 90, 1e-3f);
  // Straight behind may come out as 180 or -180, so the sign is dropped.
  EXPECT_NEAR(std::fabs(TE::ForwardToTargetPositionXZAngle(t, Vector3{0, 0, -1})), 180, 1e-3f);
  // A target right overhead has no ground offset, and the result is 0.
  EXPECT_NEAR(TE::ForwardToTargetPositionXZAngle(t, Vector3{0, 3, 0}), 0, 1e-3f);
  TE::SetEulerAnglesY(t, 90);  // now facing +X: +X is ahead, +Z to the left
  EXPECT_NEAR(TE::ForwardToTargetPositionXZAngle(t, Vector3{0, 0, 1}), -90, 1e-3f);
  // This overload takes its axes from the transform, which now faces +X; the extra 0.01 degrees
  // allows for rounding.
  Vector3 d = Vector3Extensions::RandomInsideCone(Vector3{1, 0, 0}, t, 10);
  EXPECT_LE(Vector3::Angle({1, 0, 0}, d), 10.01f);
}

// Without rotation the centre is 1 * 2 + 1 = 3 in x, with y and z taken from the position, and the
// size is simply doubled. The inverse undoes both: (3 - 1) / 2 = 1 and 4 / 2 = 2.
TEST_F(TransformExtensionsTest, TransformBoundsMovesCentreAndOneCorner) {
  Ref<Transform> t = Make("t");
  t->set_position({1, 2, 3});
  t->set_localScale({2, 2, 2});
  Bounds b = TE::TransformBounds(t, Bounds({1, 0, 0}, {2, 4, 6}));
  ExpectNear(b.center, {3, 2, 3});
  ExpectNear(b.size(), {4, 8, 12});
  Bounds back = TE::InverseTransformBounds(t, b);
  ExpectNear(back.center, {1, 0, 0});
  ExpectNear(back.size(), {2, 4, 6});
}

TEST_F(TransformExtensionsTest, AddChildResetsOrKeepsTheState) {
  Ref<Transform> parent = Make("parent");
  parent->set_position({5, 0, 0});
  parent->set_localScale({2, 2, 2});
  Ref<Transform> c1 = Make("c1");
  c1->set_position({1, 1, 1});
  c1->set_localScale({3, 3, 3});
  // The child's earlier position and scale are dropped, so it sits exactly on the parent at (5, 0,
  // 0).
  TE::AddChild(parent, c1);
  EXPECT_EQ(c1->parent(), parent);
  ExpectNear(c1->localPosition(), {0, 0, 0});
  ExpectNear(c1->localScale(), {1, 1, 1});
  ExpectNear(c1->position(), {5, 0, 0});

  Ref<Transform> c2 = Make("c2");
  c2->set_position({1, 1, 1});
  c2->set_eulerAngles({0, 45, 0});
  c2->set_localScale({3, 3, 3});
  // World position and rotation survive the move, so the local position has to become ((1 - 5) /
  // 2, 1 / 2, 1 / 2). The scale is not compensated: a local 3 under a parent scaled by 2 is 6 in
  // the world.
  TE::SetParentKeepState(c2, parent);
  EXPECT_EQ(c2->parent(), parent);
  ExpectNear(c2->position(), {1, 1, 1});
  ExpectNear(c2->eulerAngles(), {0, 45, 0});
  ExpectNear(c2->localScale(), {3, 3, 3});  // the local scale is kept as it was
}

TEST_F(TransformExtensionsTest, PathsAndParentFinders) {
  Ref<Transform> root = Make("Root");
  Ref<Transform> panel = Make("MainPanel", root);
  Ref<Transform> button = Make("Button", panel);
  EXPECT_EQ(TE::GetPath(root), "Root");
  EXPECT_EQ(TE::GetPath(button), "Root/MainPanel/Button");

  std::vector<Ref<Transform>> seen;
  auto collect = [&seen](const Ref<Transform>& t) { seen.push_back(t); };
  // The walk goes upwards from the nearest parent and leaves out the starting transform.
  EXPECT_TRUE(TE::FindAllParents(button, collect));
  EXPECT_EQ(Names(seen), (std::vector<std::string>{"MainPanel", "Root"}));
  seen.clear();
  // A transform without a parent gives false and the callback is not run.
  EXPECT_FALSE(TE::FindAllParents(root, collect));
  EXPECT_TRUE(seen.empty());

  EXPECT_TRUE(TE::FindParentByName(button, "Root", collect));
  // The whole name has to match; "Panel" is just a part of "MainPanel", which the contains variant
  // below accepts.
  EXPECT_FALSE(TE::FindParentByName(button, "Panel", collect));
  EXPECT_FALSE(TE::FindParentByName(button, "Button", collect));  // not itself
  EXPECT_TRUE(TE::FindParentByContainsName(button, "Panel", collect));
  EXPECT_FALSE(TE::FindParentByContainsName(button, "panel", collect));  // case-sensitive
  // The list was cleared before these five calls, so it also shows that the three failed searches
  // reported nothing.
  EXPECT_EQ(Names(seen), (std::vector<std::string>{"Root", "MainPanel"}));
}

TEST_F(TransformExtensionsTest, ChildFindersAndTheirOrder) {
  // root: a (a1 (target), a2), b, target
  Ref<Transform> root = Make("root");
  Ref<Transform> a = Make("a", root);
  Ref<Transform> a1 = Make("a1", a);
  Ref<Transform> deep = Make("target", a1);
  Make("a2", a);
  Make("b", root);
  Ref<Transform> direct = Make("target", root);

  std::vector<Ref<Transform>> seen;
  auto collect = [&seen](const Ref<Transform>& t) { seen.push_back(t); };
  // Each child is reported before its own children, and siblings follow in creation order.
  EXPECT_TRUE(TE::FindAllChildrens(root, collect));
  EXPECT_EQ(Names(seen), (std::vector<std::string>{"a", "a1", "target", "a2", "b", "target"}));
  seen.clear();
  EXPECT_TRUE(TE::AllChildrens(a, collect));
  EXPECT_EQ(Names(seen), (std::vector<std::string>{"a1", "target", "a2"}));
  seen.clear();
  EXPECT_FALSE(TE::FindAllChildrens(deep, collect));

  // In the depth-first order above, the "target" under a1 comes first. The search by name looks
  // through the direct children before going deeper, and it reports a single match.
  EXPECT_TRUE(TE::FindChildrensByName(root, "target", collect));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], direct);  // the direct child wins over the deeper match under "a"
  seen.clear();
  EXPECT_TRUE(TE::FindChildrensByName(a, "target", collect));
  EXPECT_EQ(seen[0], deep);
  seen.clear();
  // FindChildByName stops at direct children, and this "target" is a grandchild of a.
  EXPECT_FALSE(TE::FindChildByName(a, "target", collect));
  EXPECT_TRUE(TE::FindChildByName(root, "b", collect));
  EXPECT_FALSE(TE::FindChildrensByName(root, "missing", collect));
  // The one entry is "b"; neither failed search ran the callback.
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(TransformExtensionsTest, LayersAndDestroyingChildren) {
  Ref<Transform> root = Make("root");
  Ref<Transform> a = Make("a", root);
  Ref<Transform> a1 = Make("a1", a);
  Ref<Transform> b = Make("b", root);
  // The layer goes to the root itself as well as to each descendant.
  TE::SetLayer(root, 5);
  for (const auto& t : {root, a, a1, b}) EXPECT_EQ(t->gameObject()->layer(), 5);

  // A callback may destroy what it is handed.
  int visits = 0;
  // Destroying a takes a1 with it in the middle of the walk. The walk has to pass over the dead a1
  // and still reach b.
  TE::FindAllChildrens(root, [&visits](const Ref<Transform>& t) {
    ++visits;
    if (t->gameObject()->name() == "a") Object::DestroyImmediate(t->gameObject());
  });
  EXPECT_EQ(visits, 2);  // a, then b (a1 went with a)
  // a1 was not reassigned: a Ref compares equal to null once its object is destroyed.
  EXPECT_EQ(a1, nullptr);

  // b is still there, so three children are removed below. The count must drop at once, as no
  // frame is run in between.
  Make("c", root);
  Make("d", root);
  TE::DestroyAllChildrens(root);
  EXPECT_EQ(root->childCount(), 0);
  EXPECT_EQ(b, nullptr);
}

// Singular and plural names differ in two ways, which the ids bring out: how far the search goes,
// and whether an object with two Markers reports one or both.
TEST_F(TransformExtensionsTest, ComponentFinders) {
  // root(Marker r): a (Marker a, Marker a'), b (b1 (Marker b1)), c
  Ref<Transform> root = Make("root");
  root->gameObject()->AddComponent<Marker>("r");
  Ref<Transform> a = Make("a", root);
  a->gameObject()->AddComponent<Marker>("a");
  a->gameObject()->AddComponent<Marker>("a'");
  Ref<Transform> b = Make("b", root);
  Ref<Transform> b1 = Make("b1", b);
  b1->gameObject()->AddComponent<Marker>("b1");
  Ref<Transform> c = Make("c", root);

  std::vector<std::string> ids;
  auto collect = [&ids](const Ref<Marker>& m) { ids.push_back(m->id); };

  // Reports the first Marker of a; FindComponents then reports both, hence "a" twice in the list.
  EXPECT_TRUE(TE::FindComponent<Marker>(a, collect));
  EXPECT_FALSE(TE::FindComponent<Other>(a, [](const Ref<Other>&) { FAIL(); }));
  EXPECT_TRUE(TE::FindComponents<Marker>(a, collect));
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "a", "a'"}));
  ids.clear();

  // Stops at the first child that has a Marker, so root yields "a" and b yields "b1".
  EXPECT_TRUE(TE::FindChildComponent<Marker>(root, collect));
  EXPECT_TRUE(TE::FindChildComponent<Marker>(b, collect));
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b1"}));
  ids.clear();
  // Visits direct children and takes one Marker from each, so a' is left out; b has none itself,
  // and b1 lies too deep.
  EXPECT_TRUE(TE::FindAllChildComponent<Marker>(root, collect));
  EXPECT_EQ(ids, (std::vector<std::string>{"a"}));
  ids.clear();
  EXPECT_FALSE(TE::FindAllChildComponent<Marker>(c, collect));

  EXPECT_TRUE(TE::FindChildrensComponent<Marker>(b, collect));
  EXPECT_EQ(ids, (std::vector<std::string>{"b1"}));
  ids.clear();
  // Goes through all descendants and takes every Marker on each, so here a' does appear.
  EXPECT_TRUE(TE::FindAllChildrensComponent<Marker>(root, collect));  // not root's own
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "a'", "b1"}));
  ids.clear();

  // Skips b1's own Marker, finds none on b and goes on up to root.
  EXPECT_TRUE(TE::FindParentsComponent<Marker>(b1, collect));
  EXPECT_EQ(ids, (std::vector<std::string>{"r"}));
  ids.clear();
  // A bare child of a, so the search meets two parents with Markers; a contributes its first one
  // and not a'.
  Ref<Transform> a9 = Make("a9", a);
  EXPECT_TRUE(TE::FindAllParentsComponent<Marker>(a9, collect));
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "r"}));
  ids.clear();
  // Root has a Marker of its own but no parent to search.
  EXPECT_FALSE(TE::FindParentsComponent<Marker>(root, collect));

  // A destroyed component is not found.
  Ref<Marker> m = b1->gameObject()->GetComponent<Marker>();
  // Removes just the component; b1 stays in the hierarchy and is still visited.
  Object::DestroyImmediate(m);
  EXPECT_FALSE(TE::FindComponent<Marker>(b1, collect));
  EXPECT_FALSE(TE::FindChildrensComponent<Marker>(b, collect));
  EXPECT_TRUE(ids.empty());
}

// States are searched in the order they were added: "Idle" has no behaviours, "Wave" supplies id
// 1, and "Again" with id 2 is not reached.
TEST_F(TransformExtensionsTest, FindBehaviourOnAnAnimator) {
  auto controller = std::make_shared<AnimatorController>("unit");
  controller->AddState("Idle");
  controller->AddState("Wave").behaviours.push_back(std::make_shared<Wave>(1));
  controller->AddState("Again").behaviours.push_back(std::make_shared<Wave>(2));
  Ref<Animator> animator = GameObject::Create("model")->AddComponent<Animator>();
  animator->SetController(controller);

  std::vector<int> ids;
  EXPECT_TRUE(AnimatorExtensions::FindBehaviour<Wave>(
      animator, [&ids](const std::shared_ptr<Wave>& w) { ids.push_back(w->id); }));
  EXPECT_EQ(ids, (std::vector<int>{1}));  // the first one only
  EXPECT_FALSE(AnimatorExtensions::FindBehaviour<Unused>(
      animator, [](const std::shared_ptr<Unused>&) { FAIL(); }));
  // The Ref outlives its object; a search on the destroyed animator returns false without running
  // the callback.
  Object::DestroyImmediate(animator->gameObject());
  EXPECT_FALSE(AnimatorExtensions::FindBehaviour<Wave>(
      animator, [](const std::shared_ptr<Wave>&) { FAIL(); }));
}

// The cast sweeps a sphere of radius 4 over a distance of 20 and then keeps the hits whose contact
// point lies within the angle. "other" would fit both the sweep and the 30 degree cone, so the
// mask alone keeps it out.
TEST_F(TransformExtensionsTest, ConeCastAllKeepsHitsInsideTheCone) {
  auto sphere = [](const char* name, Vector3 pos, int layer = 0) {
    Ref<GameObject> go = GameObject::Create(name);
    go->transform()->set_position(pos);
    go->set_layer(layer);
    go->AddComponent<SphereCollider>()->radius = 0.2f;
  };
  sphere("ahead", {0, 0, 10});
  sphere("side", {3, 0, 10});     // its contact point lies about 16 degrees off the axis
  sphere("behind", {0, 0, -2});   // touches the sweep at its start, behind the origin
  sphere("other", {0, 1, 8}, 8);  // on a layer outside the mask
  sphere("far", {0, 0, 50});      // beyond the distance
  auto cast = [](float coneAngle) {
    std::vector<std::string> names;
    for (const RaycastHit& h :
         RaycastExtensions::ConeCastAll({0, 0, 0}, {0, 0, 1}, coneAngle, 4, 20, 1 << 0)) {
      names.push_back(h.collider->gameObject()->name());
    }
    return names;
  };
  // The angle is measured from the axis to the edge: 16 degrees passes with 30, but would not if
  // 30 were the full opening, 15 to each side.
  EXPECT_EQ(cast(30), (std::vector<std::string>{"ahead", "side"}));  // in the sweep's order
  EXPECT_EQ(cast(10), (std::vector<std::string>{"ahead"}));
  EXPECT_EQ(cast(0.001f), (std::vector<std::string>{"ahead"}));
  // "ahead" lies on the axis, at angle 0, yet is rejected here, so the angle must be strictly
  // below the limit.
  EXPECT_TRUE(cast(0).empty());
  EXPECT_TRUE(RaycastExtensions::ConeCastAll({0, 0, 0}, {0, 0, 1}, 30, 4, 20, 0).empty());
}

// Outputs are looked up by track name. Two tracks share the name "Hero" to show which one gets the
// binding.
TEST_F(TransformExtensionsTest, DirectorBindingBindsTheNamedOutput) {
  auto timeline = std::make_shared<TimelineAsset>("intro");
  auto cameraTrack = timeline->CreateTrack("Camera");
  auto heroTrack = timeline->CreateTrack("Hero");
  auto heroAgain = timeline->CreateTrack("Hero");
  Ref<PlayableDirector> director = GameObject::Create("director")->AddComponent<PlayableDirector>();
  director->playableAsset = timeline;
  Ref<Marker> hero = GameObject::Create("Hero")->AddComponent<Marker>("hero");
  Ref<Marker> cam = GameObject::Create("cam")->AddComponent<Marker>("cam");

  // The name comes from the component's game object, "Hero", not from the Marker's id "hero".
  DirectorBindingExtensions::BindName(director, hero);
  EXPECT_EQ(director->GetGenericBinding(heroTrack), hero);  // the first output of that name
  EXPECT_FALSE(director->GetGenericBinding(heroAgain));
  DirectorBindingExtensions::Bind(director, "Camera", cam);
  EXPECT_EQ(director->GetGenericBinding(cameraTrack), cam);
  DirectorBindingExtensions::Bind(director, "Camera", hero);  // rebinding replaces
  EXPECT_EQ(director->GetGenericBinding(cameraTrack), hero);

  // Names are case-sensitive, and an unknown one throws instead of being ignored.
  EXPECT_THROW(DirectorBindingExtensions::Bind(director, "camera", cam), std::invalid_argument);
  // The object is called "cam", and no track has that name.
  EXPECT_THROW(DirectorBindingExtensions::BindName(director, cam), std::invalid_argument);
  // A director without an asset has no outputs and raises the same exception.
  director->playableAsset = nullptr;
  EXPECT_THROW(DirectorBindingExtensions::Bind(director, "Camera", cam), std::invalid_argument);
}

// The camera stays at the origin looking along +Z, so the screen centre looks straight through
// both boxes. They are one unit deep, which puts the front face of "near" at 5 - 0.5 = 4.5.
TEST_F(TransformExtensionsTest, ScreenPointRaycastsFromACamera) {
  Ref<Camera> camera = GameObject::Create("camera")->AddComponent<Camera>();
  auto box = [](const char* name, float z, int layer) {
    Ref<GameObject> go = GameObject::Create(name);
    go->transform()->set_position({0, 0, z});
    go->set_layer(layer);
    go->AddComponent<BoxCollider>();
  };
  box("near", 5, 0);
  box("far", 10, 3);
  Vector3 centre = camera->ViewportToScreenPoint({0.5f, 0.5f, 0});
  Vector3 corner = camera->ViewportToScreenPoint({0.01f, 0.01f, 0});

  RaycastHit hit;
  // Asserted rather than expected, because the collider in hit is dereferenced next.
  ASSERT_TRUE(CameraExtensions::ScreenPointToRaycast(camera, centre, hit));
  EXPECT_EQ(hit.collider->gameObject()->name(), "near");
  EXPECT_NEAR(hit.distance, 4.5f - camera->nearClipPlane,
              1e-3f);  // the ray starts on the near plane
  // Bit 3 selects the layer of "far", so the ray passes through "near".
  ASSERT_TRUE(CameraExtensions::ScreenPointToRaycast(camera, centre, hit, 100, 1 << 3));
  EXPECT_EQ(hit.collider->gameObject()->name(), "far");
  // The face is 4.5 less the near plane distance away, so a reach of 4 falls short as long as the
  // near plane is closer than 0.5.
  EXPECT_FALSE(CameraExtensions::ScreenPointToRaycast(camera, centre, hit, 4));
  EXPECT_FALSE(CameraExtensions::ScreenPointToRaycast(camera, corner, hit));

  std::vector<RaycastHit> all = CameraExtensions::ScreenPointToRaycastAll(camera, centre);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].collider->gameObject()->name(), "near");
  EXPECT_EQ(all[1].collider->gameObject()->name(), "far");

  // Both boxes are on the ray, but the result is limited to the one slot of the array, which the
  // nearer box gets.
  RaycastHit results[1];
  EXPECT_EQ(CameraExtensions::ScreenPointToRaycastNonAlloc(camera, centre, results), 1);
  EXPECT_EQ(results[0].collider->gameObject()->name(), "near");
}

TEST_F(TransformExtensionsTest, MeshCopyTakesTheListedChannels) {
  std::shared_ptr<Mesh> source = Mesh::Cube();
  source->name = "cube";
  // Gives one colour and one tangent per vertex, so that comparing these channels does not depend
  // on what the cube comes with.
  source->colors.assign(source->vertices.size(), Color(1, 0, 0, 1));
  source->tangents.assign(source->vertices.size(), Vector4(1, 0, 0, -1));
  std::shared_ptr<Mesh> copy = MeshExtensions::Copy(source);
  ASSERT_NE(copy, source);
  EXPECT_EQ(copy->vertices, source->vertices);
  EXPECT_EQ(copy->triangles, source->triangles);
  EXPECT_EQ(copy->uv, source->uv);
  EXPECT_EQ(copy->normals, source->normals);
  EXPECT_EQ(copy->colors, source->colors);
  EXPECT_EQ(copy->tangents.size(), source->tangents.size());
  // The name is not among the copied channels.
  EXPECT_EQ(copy->name, "");
  ExpectNear(copy->bounds().size(), {1, 1, 1});
  // The copy owns its arrays, so editing one vertex must leave the source as it was.
  copy->vertices[0] = {9, 9, 9};
  EXPECT_NE(source->vertices[0], Vector3(9, 9, 9));
  EXPECT_THROW(MeshExtensions::Copy(nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace tl
