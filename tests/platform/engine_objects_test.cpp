// Handles, Instantiate, hierarchy and transforms, component lookup, layers and scenes.
#include <cmath>
#include <stdexcept>

#include "EngineFixture.h"
#include "LifecycleProbe.h"
#include "platform/core/GameObject.h"
#include "platform/core/LayerMask.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Transform.h"

namespace tl::test {
namespace {

using ObjectsTest = EngineFixture;

// Carries one plain value and handles of several shapes, so the Instantiate tests can tell a
// handle that must be redirected into the copy from one that must keep its target.
struct Linker : MonoBehaviour {
  int value = 0;
  Ref<Transform> inside;        // leads into the copied tree
  Ref<GameObject> outside;      // leads out of it
  Ref<Linker> peer;             // another component in the tree
  // Handles inside a container need the same treatment element by element; the copy test puts one
  // inner and one outer target here.
  std::vector<Ref<Transform>> many;
};

// Holds no state; it serves as the type that casts and lookups must not mistake for Linker.
struct Other : MonoBehaviour {};
// The deleted copy constructor makes this component impossible to clone. Declaring it also
// suppresses the implicit default constructor, so that one is brought back for AddComponent.
struct NoCopy : MonoBehaviour {
  NoCopy() = default;
  NoCopy(const NoCopy&) = delete;
};

// Compares per axis with a tolerance, because the values have been through rotations and float
// products that rarely land on exact numbers.
void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(ObjectsTest, HandlesCompareNullAfterDestructionAndConvert) {
  auto go = GameObject::Create("a");
  Ref<Linker> linker = go->AddComponent<Linker>();
  Ref<MonoBehaviour> base = linker;
  Ref<Object> obj = linker;
  EXPECT_TRUE(base == linker);
  EXPECT_EQ(DynamicCast<Linker>(obj), linker);
  // A cast to an unrelated type yields an empty handle, it does not throw.
  EXPECT_FALSE(DynamicCast<Other>(obj));
  Ref<Linker> copy = linker;
  // Destroying the object takes its components along, so all four handles taken earlier must turn
  // false by themselves, whatever base type they are held as.
  Object::DestroyImmediate(go);
  for (bool alive : {static_cast<bool>(linker), static_cast<bool>(base), static_cast<bool>(obj),
                     static_cast<bool>(copy)})
    EXPECT_FALSE(alive);
  EXPECT_TRUE(linker == nullptr);
  EXPECT_FALSE(linker != nullptr);
  // Access through a dead handle is turned into an exception before the write to value can happen.
  EXPECT_THROW(linker->value = 1, MissingReferenceException);
  Ref<Linker> empty;
  EXPECT_TRUE(empty == nullptr);
  EXPECT_TRUE(empty == linker);  // both refer to no live object
}

TEST_F(ObjectsTest, InstantiateCopiesTheTreeAndRepointsInnerHandles) {
  auto outsider = GameObject::Create("outsider");
  auto root = GameObject::Create("Enemy");
  auto child = GameObject::Create("Body");
  child->transform()->SetParent(root->transform());
  child->transform()->set_localPosition({0, 2, 0});
  auto grand = GameObject::Create("Head");
  grand->transform()->SetParent(child->transform());
  auto rootLinker = root->AddComponent<Linker>();
  auto childLinker = child->AddComponent<Linker>();
  rootLinker->value = 7;
  rootLinker->inside = grand->transform();
  rootLinker->outside = outsider;
  rootLinker->peer = childLinker;
  rootLinker->many = {child->transform(), outsider->transform()};
  childLinker->peer = rootLinker;
  // Switched off before copying, so the test also shows that the active flag is copied and that
  // GetChild, Find and GetComponent still work on an inactive child.
  child->SetActive(false);

  auto copy = Object::Instantiate(root, Vector3{5, 0, 0}, Quaternion::identity());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->name(), "Enemy(Clone)");
  ASSERT_EQ(copy->transform()->childCount(), 1);
  auto copyChild = copy->transform()->GetChild(0);
  EXPECT_EQ(copyChild->name(), "Body");  // only the root gets "(Clone)"
  EXPECT_FALSE(copyChild->gameObject()->activeSelf());
  // The root copy sits at {5, 0, 0} without rotation and the child keeps its local {0, 2, 0},
  // which adds up to {5, 2, 0}.
  ExpectNear(copyChild->position(), {5, 2, 0});
  auto copyGrand = copyChild->Find("Head");
  ASSERT_TRUE(copyGrand);

  auto l = copy->GetComponent<Linker>();
  ASSERT_TRUE(l);
  // Must hold before the checks below mean anything: the handles have to be those of a new
  // component, not of the template's.
  EXPECT_NE(l, rootLinker);
  EXPECT_EQ(l->value, 7);
  // The target lies two levels below the root, so repointing has to cover the whole tree and not
  // just direct children.
  EXPECT_EQ(l->inside, copyGrand);
  EXPECT_EQ(l->outside, outsider);
  auto copyChildLinker = copyChild->GetComponent<Linker>();
  // The two linkers point at each other, so neither copy can be completed before the other exists.
  // Copying first and repointing afterwards is one order that copes with such a cycle.
  EXPECT_EQ(l->peer, copyChildLinker);
  EXPECT_EQ(copyChildLinker->peer, l);
  ASSERT_EQ(l->many.size(), 2u);
  EXPECT_EQ(l->many[0], copyChild);
  EXPECT_EQ(l->many[1], outsider->transform());
  // The template is untouched.
  EXPECT_EQ(rootLinker->inside, grand->transform());
  EXPECT_EQ(rootLinker->peer, childLinker);
}

TEST_F(ObjectsTest, InstantiateRunsLifecycleOnTheCopyOnly) {
  // The copied probe writes to this same log under the same tag, so an empty log means that
  // neither the template nor the copy has run a callback.
  auto log = std::make_shared<CallLog>();
  auto templ = GameObject::Create("T");
  templ->SetActive(false);  // an inactive template stays asleep
  templ->AddComponent<LifecycleProbe>(log, "t");
  auto container = GameObject::Create("container");
  // The container is active, yet the copy stays asleep because it takes over the template's own
  // inactive flag.
  auto copy = Object::Instantiate(templ, container->transform());
  EXPECT_TRUE(log->lines.empty());
  EXPECT_EQ(copy->transform()->parent(), container->transform());
  copy->SetActive(true);
  // Exactly one pair of calls: the copy wakes and is then enabled, while the template adds
  // nothing.
  EXPECT_EQ(log->Joined(), "t:Awake t:OnEnable");
}

TEST_F(ObjectsTest, InstantiateOfAComponentReturnsTheCopysComponent) {
  auto go = GameObject::Create("a");
  // Added ahead of Linker, so that picking the copy's first script component would return the
  // wrong one.
  go->AddComponent<Other>();
  auto linker = go->AddComponent<Linker>();
  linker->value = 3;
  auto copy = Object::Instantiate(linker);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, linker);
  EXPECT_EQ(copy->value, 3);
  // Passing a component clones its whole object, and the name suffix lands on that object.
  EXPECT_EQ(copy->gameObject()->name(), "a(Clone)");
}

TEST_F(ObjectsTest, InstantiateRefusesNullAndUncopyableComponents) {
  EXPECT_THROW(Object::Instantiate(Ref<GameObject>()), std::invalid_argument);
  auto go = GameObject::Create("a");
  go->AddComponent<NoCopy>();
  // Taken after the template is built, so an unchanged count later proves that the refused copy
  // left no half-made objects behind.
  std::size_t before = Engine::Instance().objectCount();
  EXPECT_THROW(Object::Instantiate(go), std::logic_error);
  EXPECT_EQ(Engine::Instance().objectCount(), before);
}

TEST_F(ObjectsTest, InstantiatePlacement) {
  auto parent = GameObject::Create("parent");
  // Ten units along x make the two ways of parenting easy to tell apart: the template's {1, 1, 1}
  // becomes x = 11 if read as local and stays x = 1 if kept as world.
  parent->transform()->set_position({10, 0, 0});
  auto templ = GameObject::Create("T");
  templ->transform()->set_position({1, 1, 1});
  // Under a parent: local placement kept, or world placement kept.
  ExpectNear(Object::Instantiate(templ, parent->transform())->transform()->position(), {11, 1, 1});
  // With true, the copy keeps its world position, so its local x has to become 1 - 10 = -9.
  ExpectNear(Object::Instantiate(templ, parent->transform(), true)->transform()->position(), {1, 1, 1});
  // Position and rotation given together with a parent are world values: the result is {0, 5, 0},
  // not {10, 5, 0}.
  auto placed = Object::Instantiate(templ, Vector3{0, 5, 0}, Quaternion::Euler(0, 90, 0),
                                    parent->transform());
  ExpectNear(placed->transform()->position(), {0, 5, 0});
  ExpectNear(placed->transform()->eulerAngles(), {0, 90, 0});
  ExpectNear(Object::Instantiate(templ)->transform()->position(), {1, 1, 1});
}

TEST_F(ObjectsTest, TransformHierarchyAndWorldPlacement) {
  auto a = GameObject::Create("a");
  auto b = GameObject::Create("b");
  auto c = GameObject::Create("c");
  auto ta = a->transform(), tb = b->transform(), tc = c->transform();
  ta->set_position({1, 0, 0});
  ta->set_rotation(Quaternion::Euler(0, 90, 0));
  ta->set_localScale({2, 2, 2});
  tb->SetParent(ta, false);
  tb->set_localPosition({0, 0, 1});
  // +z local, rotated 90° about y → +x, scaled by 2.
  ExpectNear(tb->position(), {3, 0, 0});
  // A direction only turns with the parent; its scale of 2 must not lengthen the vector.
  ExpectNear(tb->forward(), {1, 0, 0});
  // The way back: {3, 0, 0} minus ta's position is {2, 0, 0}, turned back it is {0, 0, 2}, and
  // divided by the scale it is {0, 0, 1}.
  ExpectNear(ta->InverseTransformPoint(tb->position()), {0, 0, 1});

  tc->set_position({0, 0, 5});
  tc->SetParent(ta, true);  // world placement stays
  ExpectNear(tc->position(), {0, 0, 5});
  // Under a parent scaled by 2, the local scale must have become 0.5 for the world scale to remain
  // 1.
  ExpectNear(tc->lossyScale(), {1, 1, 1});
  EXPECT_EQ(ta->childCount(), 2);
  EXPECT_EQ(ta->GetChild(0), tb);
  // Children are appended in the order they are parented, so tc comes after tb until it is moved
  // to the front.
  EXPECT_EQ(tc->GetSiblingIndex(), 1);
  tc->SetAsFirstSibling();
  EXPECT_EQ(ta->GetChild(0), tc);
  // Two children give the valid indices 0 and 1; the first one past them throws. A failed Find, by
  // contrast, returns an empty handle.
  EXPECT_THROW(ta->GetChild(2), std::out_of_range);
  EXPECT_EQ(ta->Find("b"), tb);
  EXPECT_FALSE(ta->Find("zzz"));
  EXPECT_EQ(tb->root(), ta);
  EXPECT_TRUE(tb->IsChildOf(ta));

  // A cycle is refused.
  ta->SetParent(tb);
  // The refused call leaves ta a root and reports one logged error, with no exception.
  EXPECT_FALSE(ta->parent());
  EXPECT_EQ(Errors(), 1u);

  // Euler angles round-trip.
  ta->set_localEulerAngles({10, 20, 30});
  ExpectNear(ta->localEulerAngles(), {10, 20, 30});

  // The three placed axes at once are each axis placed by TransformVector.
  tb->set_localRotation(Quaternion::Euler(30, 0, 10));
  // Unequal scales beneath a rotated and scaled parent give the three axes different lengths and
  // directions, so swapped axes or a wrong order of rotation and scale would show.
  tb->set_localScale({1, 3, 0.25f});
  Vector3 axes[3];
  tb->TransformAxes(axes[0], axes[1], axes[2]);
  const Vector3 local[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
  for (int k = 0; k < 3; ++k) {
    const Vector3 one = tb->TransformVector(local[k]);
    // EXPECT_FLOAT_EQ allows only a few units in the last place, far tighter than ExpectNear, so
    // both routes have to compute nearly the same products. The streamed index names the failing
    // axis.
    EXPECT_FLOAT_EQ(axes[k].x, one.x) << k;
    EXPECT_FLOAT_EQ(axes[k].y, one.y) << k;
    EXPECT_FLOAT_EQ(axes[k].z, one.z) << k;
  }
}

TEST_F(ObjectsTest, ComponentLookupRespectsActivation) {
  auto root = GameObject::Create("root");
  auto on = GameObject::Create("on");
  auto off = GameObject::Create("off");
  on->transform()->SetParent(root->transform());
  off->transform()->SetParent(root->transform());
  off->SetActive(false);
  // Adding to an inactive object works; the component exists but default searches pass it by.
  auto offLinker = off->AddComponent<Linker>();
  auto onLinker = on->AddComponent<Linker>();
  on->AddComponent<Other>();

  EXPECT_EQ(root->GetComponentInChildren<Linker>(), onLinker);
  EXPECT_EQ(root->GetComponentsInChildren<Linker>().size(), 1u);
  // The flag includes inactive objects, which raises the count from 1 to 2.
  EXPECT_EQ(root->GetComponentsInChildren<Linker>(true).size(), 2u);
  EXPECT_EQ(offLinker->GetComponentInParent<Transform>(), root->transform());  // skips "off"
  // With inactive objects included, the search starts at the object itself and so finds its own
  // component.
  EXPECT_EQ(offLinker->GetComponentInParent<Linker>(true), offLinker);
  EXPECT_EQ(onLinker->GetComponent<Other>(), on->GetComponent<Other>());
  // Linker and Other both match by base class; the Transform is no MonoBehaviour and is not
  // counted.
  EXPECT_EQ(on->GetComponents<MonoBehaviour>().size(), 2u);
  EXPECT_EQ(Object::FindObjectOfType<Linker>(), onLinker);
  EXPECT_EQ(Object::FindObjectsOfType<Linker>().size(), 1u);
  EXPECT_EQ(Object::FindObjectsOfType<Linker>(true).size(), 2u);
  EXPECT_EQ(GameObject::Find("on"), on);
  EXPECT_FALSE(GameObject::Find("off"));
  // A slash makes the name a path, followed from parent to child.
  EXPECT_EQ(GameObject::Find("root/on"), on);
}

// Its vtable and field take up room in Button2, so a lookup that returned the address of the wrong
// base would be noticed.
struct Clickable {
  virtual ~Clickable() = default;
  int clicks = 0;
};
// An interface ahead of the engine base, so the two views of one object differ in address.
struct Button2 : Clickable, MonoBehaviour {};

TEST_F(ObjectsTest, RepeatedLookupsByBaseInterfaceAndExactTypeStayRight) {
  auto a = GameObject::Create("a");
  auto b = GameObject::Create("b");
  auto ab = a->AddComponent<Button2>();
  auto bo = b->AddComponent<Other>();
  for (int round = 0; round < 3; ++round) {  // the first answers are computed, the rest recalled
    SCOPED_TRACE(round);
    EXPECT_EQ(a->GetComponent<Button2>().Get(), ab.Get());
    // Reads a field from the Clickable part, which only works if the lookup gave back a properly
    // adjusted Button2 pointer.
    EXPECT_EQ(a->GetComponent<Button2>()->clicks, 0);
    // The static_cast shifts the address to the MonoBehaviour part; comparing raw pointers then
    // checks that the lookup made the same shift.
    EXPECT_EQ(a->GetComponent<MonoBehaviour>().Get(), static_cast<MonoBehaviour*>(ab.Get()));
    // The Transform is a Component too and comes ahead of the added script, so it is the first
    // match.
    EXPECT_EQ(a->GetComponent<Component>().Get(), static_cast<Component*>(a->transform().Get()));
    ASSERT_EQ(a->GetComponents<MonoBehaviour>().size(), 1u);
    // Misses are repeated as well, and each missing type is present on the other object, so an
    // answer for one must not leak to the other.
    EXPECT_FALSE(a->GetComponent<Other>());
    EXPECT_FALSE(b->GetComponent<Button2>());
    EXPECT_EQ(b->GetComponent<Other>(), bo);
    EXPECT_EQ(b->GetComponent<Transform>(), b->transform());
  }
  // Copied after the answers for a are known: the clone must find its own component instead of the
  // one remembered for a.
  auto copy = Object::Instantiate(a);
  EXPECT_TRUE(copy->GetComponent<Button2>());
  EXPECT_NE(copy->GetComponent<MonoBehaviour>().Get(), static_cast<MonoBehaviour*>(ab.Get()));
  EXPECT_FALSE(copy->GetComponent<Other>());
}

TEST_F(ObjectsTest, LayersHaveNamesAndMasks) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
  EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
  // An unnamed layer and a number beyond the 32 layers both give an empty string.
  EXPECT_EQ(LayerMask::LayerToName(3), "");
  EXPECT_EQ(LayerMask::LayerToName(40), "");
  LayerMask::SetLayerName(8, "Enemy");
  // The unknown name contributes no bit, which leaves 256 | 32 = 288. Shifting by its index of -1
  // would be undefined.
  EXPECT_EQ(LayerMask::GetMask("Enemy", "UI", "Nope"), (1 << 8) | (1 << 5));
  auto go = GameObject::Create("a");
  go->set_layer(8);
  EXPECT_EQ(go->layer(), 8);
  // Layers run from 0 to 31. A value outside is refused with one logged error and the old layer
  // stays.
  go->set_layer(32);
  EXPECT_EQ(go->layer(), 8);
  EXPECT_EQ(Errors(), 1u);
}

TEST_F(ObjectsTest, SceneLoadKeepsOnlyPersistentObjects) {
  // Incremented by the builder below, so it tells how many loads really took place.
  int builds = 0;
  SceneManager::RegisterScene("Main", [&] {
    ++builds;
    GameObject::Create("scene object");
  });
  SceneManager::LoadScene("Main");  // outside a frame: at once
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Main");
  auto keeper = GameObject::Create("keeper");
  auto keeperChild = GameObject::Create("child");
  keeperChild->transform()->SetParent(keeper->transform());
  Object::DontDestroyOnLoad(keeperChild);  // marks the root
  // Kept across the reload: this handle has to die, while a search by the same name must find the
  // newly built object.
  auto first = GameObject::Find("scene object");
  ASSERT_TRUE(first);

  auto loader = GameObject::Create("loader")->AddComponent<LifecycleProbe>();
  // Asks for the load from within a frame, while loader itself is in the middle of its callback.
  // The loader belongs to the old scene and goes with it, so the request is not repeated in later
  // frames.
  loader->hook = [](LifecycleProbe&, std::string_view cb) {
    if (cb == "Update") SceneManager::LoadScene("Main");
  };
  backend.Step();
  EXPECT_EQ(builds, 2);
  EXPECT_FALSE(first);
  EXPECT_FALSE(loader);
  EXPECT_TRUE(keeper);
  EXPECT_TRUE(keeperChild);
  // The child was the one passed in, yet the root answers as persistent, since the mark applies to
  // the whole tree.
  EXPECT_TRUE(keeper->IsPersistent());
  EXPECT_TRUE(GameObject::Find("scene object"));

  // An unregistered name is reported as an error in the log and does not throw.
  SceneManager::LoadScene("Missing");
  EXPECT_EQ(Errors(), 1u);
  EXPECT_TRUE(keeper);
}

}  // namespace
}  // namespace tl::test
