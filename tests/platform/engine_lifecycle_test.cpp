// Lifecycle order, activation, enabling, destruction and exceptions in callbacks.
#include <stdexcept>

#include "EngineFixture.h"
#include "LifecycleProbe.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Time.h"

namespace tl::test {
namespace {

// Probes write their callbacks into one shared log as "label:Callback", so a test can check both
// counts and the order between objects. The log is held by shared pointer, and each probe is given
// a share of it.
class LifecycleTest : public EngineFixture {
 protected:
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();

  // The log and the label are passed through AddComponent to the probe's constructor, so they are
  // in place when Awake runs inside that same call.
  Ref<LifecycleProbe> AddProbe(const Ref<GameObject>& go, std::string label = "p") {
    return go->AddComponent<LifecycleProbe>(log, std::move(label));
  }
};

TEST_F(LifecycleTest, AwakeAndOnEnableAtCreationStartBeforeFirstUpdate) {
  auto go = GameObject::Create("a");
  AddProbe(go);
  EXPECT_EQ(log->Joined(), "p:Awake p:OnEnable");
  log->Clear();
  backend.Step();
  // 1/60 s per frame and 0.02 s fixed step: the first frame holds no fixed step.
  EXPECT_EQ(log->Joined(), "p:Start p:Update p:LateUpdate p:OnGUI");
  log->Clear();
  backend.Step();
  // By now 2/60 s, about 0.033 s, have built up, which holds one 0.02 s step. FixedUpdate comes
  // before Update.
  EXPECT_EQ(log->Joined(), "p:FixedUpdate p:Update p:LateUpdate p:OnGUI");
}

TEST_F(LifecycleTest, ObjectsCreatedDuringAFrameActFromTheNextFrame) {
  auto go = GameObject::Create("spawner");
  auto spawner = AddProbe(go, "s");
  Ref<LifecycleProbe> spawned;
  // The hook is called from within the probe's callbacks. Testing `spawned` keeps it to one child,
  // even though Update comes round again in the second frame.
  spawner->hook = [&](LifecycleProbe&, std::string_view cb) {
    if (cb == "Update" && !spawned) spawned = AddProbe(GameObject::Create("child"), "c");
  };
  backend.Step();
  ASSERT_TRUE(spawned);
  // Awake/OnEnable at once, nothing per-frame in the creating frame.
  EXPECT_EQ(log->Count("c:Awake"), 1u);
  EXPECT_EQ(log->Count("c:OnEnable"), 1u);
  EXPECT_EQ(log->Count("c:Start"), 0u);
  EXPECT_EQ(log->Count("c:Update"), 0u);
  // LateUpdate of the creating frame comes after the child was made and still leaves it out.
  EXPECT_EQ(log->Count("c:LateUpdate"), 0u);
  backend.Step();
  EXPECT_EQ(log->Count("c:Start"), 1u);
  EXPECT_EQ(log->Count("c:Update"), 1u);
  EXPECT_LT(log->IndexOf("c:Start"), log->IndexOf("c:Update"));
}

TEST_F(LifecycleTest, InactiveObjectDefersAwakeUntilFirstActivation) {
  auto parent = GameObject::Create("parent");
  auto child = GameObject::Create("child");
  child->transform()->SetParent(parent->transform());
  // Done before the probe is added: on an active object Awake would have run inside AddProbe.
  parent->SetActive(false);
  auto probe = AddProbe(child);
  EXPECT_TRUE(log->lines.empty());
  // The child's own flag stays set; it is inactive only through its parent.
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  backend.StepFrames(2);
  EXPECT_TRUE(log->lines.empty());
  parent->SetActive(true);
  // Activating the parent wakes the child's component at once, without waiting for a frame. Start
  // still waits for the next one.
  EXPECT_EQ(log->Joined(), "p:Awake p:OnEnable");
  backend.Step();
  EXPECT_EQ(log->Count("p:Start"), 1u);
}

TEST_F(LifecycleTest, DeactivationAndDisablingCallOnDisableAndStopUpdates) {
  auto go = GameObject::Create("a");
  auto probe = AddProbe(go);
  backend.Step();
  log->Clear();

  go->SetActive(false);
  EXPECT_EQ(log->Joined(), "p:OnDisable");
  go->SetActive(false);  // no change, no call
  EXPECT_EQ(log->lines.size(), 1u);
  backend.Step();
  EXPECT_EQ(log->Count("p:Update"), 0u);
  go->SetActive(true);
  EXPECT_EQ(log->lines.back(), "p:OnEnable");
  backend.Step();
  EXPECT_EQ(log->Count("p:Start"), 0u);  // Start runs once only
  EXPECT_EQ(log->Count("p:Update"), 1u);

  log->Clear();
  // Disabling the component alone gives the same OnDisable as deactivating its object, and
  // likewise stops its updates.
  probe->set_enabled(false);
  EXPECT_EQ(log->Joined(), "p:OnDisable");
  EXPECT_FALSE(probe->isActiveAndEnabled());
  backend.Step();
  EXPECT_EQ(log->Count("p:Update"), 0u);
  probe->set_enabled(true);
  backend.Step();
  EXPECT_EQ(log->Count("p:Update"), 1u);
}

TEST_F(LifecycleTest, DisabledBeforeFirstFrameGetsAwakeButNoStartUntilEnabled) {
  auto go = GameObject::Create("a");
  auto probe = AddProbe(go);
  // Awake and OnEnable have already run inside AddProbe, which is why OnDisable shows up in the
  // log. Start stays pending across the disabled frames and runs in the first enabled one.
  probe->set_enabled(false);
  backend.StepFrames(2);
  EXPECT_EQ(log->Joined(), "p:Awake p:OnEnable p:OnDisable");
  probe->set_enabled(true);
  backend.Step();
  EXPECT_EQ(log->Count("p:Start"), 1u);
  EXPECT_EQ(log->Count("p:Update"), 1u);
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  auto go = GameObject::Create("a");
  auto probe = AddProbe(go);
  auto other = AddProbe(GameObject::Create("b"), "q");
  // The request comes from another object in the middle of the frame, so the callbacks that "p"
  // still gets afterwards show that destruction is deferred.
  other->hook = [&](LifecycleProbe&, std::string_view cb) {
    if (cb == "Update") Object::Destroy(go);
  };
  backend.Step();
  // Still there for the rest of the frame, gone after it.
  EXPECT_FALSE(go);
  EXPECT_FALSE(probe);
  // A handle to a destroyed object tests false, equals nullptr and returns nullptr from Get. Going
  // through it with -> throws instead of touching the dead object.
  EXPECT_TRUE(probe == nullptr);
  EXPECT_EQ(probe.Get(), nullptr);
  EXPECT_EQ(log->Count("p:LateUpdate"), 1u);
  // Teardown waits until the frame's last per-frame callback, and OnDisable comes before
  // OnDestroy.
  EXPECT_GT(log->IndexOf("p:OnDisable"), log->IndexOf("p:OnGUI"));
  EXPECT_LT(log->IndexOf("p:OnDisable"), log->IndexOf("p:OnDestroy"));
  EXPECT_THROW((void)probe->label, MissingReferenceException);
}

TEST_F(LifecycleTest, DestroyImmediateAndDelayedDestroy) {
  auto a = GameObject::Create("a");
  auto pa = AddProbe(a, "a");
  Object::DestroyImmediate(a);
  EXPECT_FALSE(a);
  // Nothing is stepped here: DestroyImmediate runs both teardown callbacks before it returns.
  EXPECT_EQ(log->Joined(), "a:Awake a:OnEnable a:OnDisable a:OnDestroy");

  auto b = GameObject::Create("b");
  Object::Destroy(b, 0.5f);
  backend.StepFrames(29);  // 29/60 s < 0.5 s
  EXPECT_TRUE(b);
  // The thirtieth frame brings the clock to 30/60 = 0.5 s, and reaching the delay is enough.
  backend.Step();
  EXPECT_FALSE(b);
}

TEST_F(LifecycleTest, DestroyingAParentDestroysChildrenAndHandlesTurnNull) {
  auto parent = GameObject::Create("parent");
  auto child = GameObject::Create("child");
  child->transform()->SetParent(parent->transform());
  auto pc = AddProbe(child, "c");
  auto pp = AddProbe(parent, "p");
  Ref<Transform> childTransform = child->transform();
  // Taken after both probes are added. The count falls by two although transforms and probes die
  // as well, so it covers GameObjects and not their components.
  std::size_t before = Engine::Instance().objectCount();
  Object::DestroyImmediate(parent);
  EXPECT_FALSE(child);
  EXPECT_FALSE(childTransform);
  EXPECT_EQ(Engine::Instance().objectCount(), before - 2);
  EXPECT_EQ(log->Count("c:OnDestroy"), 1u);
  EXPECT_EQ(log->Count("p:OnDestroy"), 1u);
}

TEST_F(LifecycleTest, DestroyingAComponentKeepsItsObject) {
  auto go = GameObject::Create("a");
  auto probe = AddProbe(go);
  Object::Destroy(probe);
  backend.Step();
  EXPECT_FALSE(probe);
  EXPECT_TRUE(go);
  EXPECT_EQ(go->GetComponent<LifecycleProbe>(), nullptr);
  // What remains is the Transform.
  EXPECT_EQ(go->componentCount(), 1u);
  // The Transform cannot be removed on its own.
  Object::DestroyImmediate(go->transform());
  EXPECT_TRUE(go->transform());
  // Refusing to remove the Transform is logged as one error and does not throw.
  EXPECT_EQ(Errors(), 1u);
}

TEST_F(LifecycleTest, NeverActivatedObjectGetsNoOnDestroy) {
  auto go = GameObject::Create("a");
  go->SetActive(false);
  AddProbe(go);
  Object::DestroyImmediate(go);
  // Awake never ran, so neither OnDisable nor OnDestroy is owed at the end.
  EXPECT_TRUE(log->lines.empty());
}

TEST_F(LifecycleTest, ExceptionsAreLoggedWithComponentAndCallbackAndTheFrameGoesOn) {
  auto go = GameObject::Create("a");
  auto bad = AddProbe(go, "bad");
  auto good = AddProbe(GameObject::Create("b"), "good");
  // Throws from Start and from Update, both in the first frame, so that the two errors can be told
  // apart by the callback's name.
  bad->hook = [](LifecycleProbe&, std::string_view cb) {
    if (cb == "Update" || cb == "Start") throw std::runtime_error("boom in " + std::string(cb));
  };
  backend.Step();
  EXPECT_EQ(logs.Count(LogLevel::Error, "Exception in test.LifecycleProbe.Start: boom in Start"), 1u);
  EXPECT_EQ(logs.Count(LogLevel::Error, "Exception in test.LifecycleProbe.Update: boom in Update"), 1u);
  // The thrower's later callbacks of the frame and the other component still ran.
  EXPECT_EQ(log->Count("bad:LateUpdate"), 1u);
  EXPECT_EQ(log->Count("good:Update"), 1u);
  EXPECT_EQ(log->Count("good:LateUpdate"), 1u);
  backend.Step();
  // Throwing does not switch the component off: Update is called again in the next frame. Calls
  // that threw are counted too, so the probe writes its log line before running the hook.
  EXPECT_EQ(log->Count("bad:Update"), 2u);
}

TEST_F(LifecycleTest, ApplicationPauseAndQuitReachAwakeActiveBehaviours) {
  auto a = AddProbe(GameObject::Create("a"), "a");
  auto hidden = GameObject::Create("b");
  hidden->SetActive(false);
  AddProbe(hidden, "b");
  // The second call repeats the current value and sends nothing, which is why the count below is
  // 1.
  Application::SetPaused(true);
  Application::SetPaused(true);
  Application::SetPaused(false);
  EXPECT_EQ(log->Count("a:OnApplicationPause(true)"), 1u);
  EXPECT_EQ(log->Count("a:OnApplicationPause(false)"), 1u);
  // This probe's object was inactive from the start, so it was never awake and is passed over.
  EXPECT_EQ(log->Count("b:OnApplicationPause(true)"), 0u);
  EXPECT_FALSE(Application::isQuitting());
  Application::Quit();
  EXPECT_TRUE(Application::isQuitting());
  EXPECT_EQ(log->Count("a:OnApplicationQuit"), 1u);
  EXPECT_EQ(backend.Run(100), 0);
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveParentDeactivates) {
  auto hidden = GameObject::Create("hidden");
  hidden->SetActive(false);
  auto go = GameObject::Create("a");
  AddProbe(go);
  backend.Step();
  log->Clear();
  go->transform()->SetParent(hidden->transform());
  EXPECT_FALSE(go->activeInHierarchy());
  // Moving under an inactive parent has the same effect as SetActive(false), inside the SetParent
  // call.
  EXPECT_EQ(log->Joined(), "p:OnDisable");
  // A null parent makes the object a root again, so nothing above it holds it inactive any longer.
  go->transform()->SetParent(nullptr);
  EXPECT_TRUE(go->activeInHierarchy());
  EXPECT_EQ(log->lines.back(), "p:OnEnable");
}

TEST_F(LifecycleTest, ResetDestroysEverythingWithCallbacks) {
  auto probe = AddProbe(GameObject::Create("a"));
  Ref<GameObject> madeDuringReset;
  // Creates a new object while the engine is tearing everything down. Reset has to catch that one
  // as well, or it would survive into the next test.
  probe->hook = [&](LifecycleProbe&, std::string_view cb) {
    if (cb == "OnDestroy") madeDuringReset = GameObject::Create("late");
  };
  backend.StepFrames(3);
  Engine::Reset();
  EXPECT_EQ(log->Count("p:OnDestroy"), 1u);
  // The handle was assigned during OnDestroy; it reads false because the late object has been
  // destroyed too.
  EXPECT_FALSE(madeDuringReset);
  EXPECT_EQ(Engine::Instance().objectCount(), 0u);
  EXPECT_EQ(Time::frameCount(), 0);
}

// The killer is created first and updates first, so the victim is destroyed after the frame's
// updates have begun but before its own turn. It must be skipped, not called through a stale
// entry.
TEST_F(LifecycleTest, DestroyImmediateDuringUpdateSkipsTheVictim) {
  auto killer = AddProbe(GameObject::Create("a"), "a");
  auto victimObject = GameObject::Create("b");
  AddProbe(victimObject, "b");
  killer->hook = [&](LifecycleProbe&, std::string_view cb) {
    if (cb == "Update") Object::DestroyImmediate(victimObject);
  };
  // In the second frame the hook calls DestroyImmediate again with a handle that is already dead.
  // That has no effect: OnDestroy stays at one call and the killer's own Update goes on.
  backend.StepFrames(2);
  EXPECT_EQ(log->Count("b:Update"), 0u);
  EXPECT_EQ(log->Count("b:OnDestroy"), 1u);
  EXPECT_EQ(log->Count("a:Update"), 2u);
}

}  // namespace
}  // namespace tl::test
