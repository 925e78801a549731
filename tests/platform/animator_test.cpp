/*
 * Drives an Animator through frames of 0.1 s and checks which state a layer is in, how far that
 * state has run and who is told about it. The fixture resets the engine around its tests and
 * builds a controller with two looping states and one that stops at its end. A test binds that
 * controller, or a two-layer one from a helper, to a new object, asks for states by hashed name
 * and steps the backend. Expected normalized times are elapsed seconds divided by the state's
 * length, so one frame adds 0.1 to a 1 s state and 0.2 to a 0.5 s state.
 */
#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/headless/HeadlessBackend.h"

namespace tl {
namespace {

// Turns an event into text such as "step:1", from its string and integer parameters, so a test can
// compare whole sequences. Names other than PlaySE are reported as not handled and leave no trace.
struct EventSink : MonoBehaviour, IAnimationEventHandler {
  std::vector<std::string> seen;
  bool OnAnimationEvent(const AnimationEvent& e) override {
    if (e.functionName != "PlaySE") return false;
    seen.push_back(e.stringParameter + ":" + std::to_string(e.intParameter));
    return true;
  }
};

// Clone copies the counters along with the rest, so a clone starts from zero only if its source
// has not yet been entered or left.
struct CountingBehaviour : StateMachineBehaviour {
  int enters = 0, exits = 0;
  void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override { ++enters; }
  void OnStateExit(Animator&, const AnimatorStateInfo&, int) override { ++exits; }
  std::shared_ptr<StateMachineBehaviour> Clone() const override {
    return std::make_shared<CountingBehaviour>(*this);
  }
};

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    controller = std::make_shared<AnimatorController>("unit");
    controller->AddState("Idle", 1.0f, true);
    // AddState returns a reference into the controller, which lets the event and the behaviour be
    // added in place before an animator is bound to it.
    auto& run = controller->AddState("Run", 0.5f, true);
    run.events.push_back({"PlaySE", 0.5f, "step", 1, 0.0f});
    auto& death = controller->AddState("Death", 1.0f, false);
    death.behaviours.push_back(std::make_shared<CountingBehaviour>());
  }
  void TearDown() override { Engine::Reset(); }
  std::shared_ptr<AnimatorController> controller;
  HeadlessBackend backend{0.1};
};

TEST_F(AnimatorTest, CrossFadeInFixedTimeSwitchesAfterTheDuration) {
  auto go = GameObject::Create("unit");
  auto anim = go->AddComponent<Animator>();
  anim->SetController(controller);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  // The fade needs 0.25 s: after two frames 0.2 s have passed and Idle is still current, and the
  // third frame brings 0.3 s and completes the switch. Until then Run is visible only as the next
  // state.
  anim->CrossFadeInFixedTime(Animator::StringToHash("Run"), 0.25f);
  EXPECT_TRUE(anim->IsInTransition(0));
  EXPECT_TRUE(anim->GetNextAnimatorStateInfo(0).IsName("Run"));
  backend.StepFrames(2);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  backend.Step();
  EXPECT_FALSE(anim->IsInTransition(0));
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Run"));
  // Zero duration switches inside the call.
  anim->CrossFadeInFixedTime(Animator::StringToHash("Idle"), 0.0f);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(AnimatorTest, UnknownStateIsAWarningAndChangesNothing) {
  auto go = GameObject::Create("unit");
  auto anim = go->AddComponent<Animator>();
  anim->SetController(controller);
  // Opened after the controller is bound, so the count covers the cross-fade request alone.
  LogCapture log;
  // With a duration of zero a known state would be current as soon as the call returns, so finding
  // Idle afterwards shows a refusal and not a fade still under way.
  anim->CrossFadeInFixedTime(Animator::StringToHash("Nope"), 0.0f);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(AnimatorTest, EventsReachHandlersByNameOncePerLoop) {
  auto go = GameObject::Create("unit");
  // The handler sits on the animator's own GameObject; nothing registers it explicitly.
  auto sink = go->AddComponent<EventSink>();
  auto anim = go->AddComponent<Animator>();
  anim->SetController(controller);
  anim->Play(Animator::StringToHash("Run"));
  backend.StepFrames(10);  // 1 s of a 0.5 s looping state: two loops, two events
  EXPECT_EQ(sink->seen, (std::vector<std::string>{"step:1", "step:1"}));
}

TEST_F(AnimatorTest, BehavioursAreNotifiedAndClonesGetTheirOwn) {
  auto go = GameObject::Create("unit");
  auto anim = go->AddComponent<Animator>();
  anim->SetController(controller);
  // Copied before either Play, so the copy's behaviour has seen no state change and must still
  // read zero.
  auto copy = Object::Instantiate(go);
  auto copyAnim = copy->GetComponent<Animator>();
  // No frame is stepped in this test: entering and leaving Death are both notified by the Play
  // calls themselves.
  anim->Play(Animator::StringToHash("Death"));
  anim->Play(Animator::StringToHash("Idle"));
  auto b = anim->GetBehaviour<CountingBehaviour>();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->enters, 1);
  EXPECT_EQ(b->exits, 1);
  EXPECT_EQ(copyAnim->GetBehaviour<CountingBehaviour>()->enters, 0);
  // Different pointers show that the two animators hold separate instances, although both come
  // from one controller.
  EXPECT_NE(copyAnim->GetBehaviour<CountingBehaviour>(), b);
}

// A state without events or behaviours is not stepped every frame; its time still runs with the
// scaled clock, stops while the animator is switched off, and carries into a cross-fade.
TEST_F(AnimatorTest, IdleStateTimeRunsWithoutPerFrameWork) {
  auto go = GameObject::Create("unit");
  auto anim = go->AddComponent<Animator>();
  anim->SetController(controller);
  backend.StepFrames(5);
  // Five frames of 0.1 s in a 1 s state give 0.5.
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4);
  go->SetActive(false);
  backend.StepFrames(3);
  go->SetActive(true);
  backend.StepFrames(2);
  // The three frames spent inactive add nothing: 0.5 plus two frames of 0.1 is 0.7.
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.7f, 1e-4);
  Time::SetTimeScale(0.5f);
  backend.StepFrames(2);
  // At half speed a frame is worth 0.05 s, so two frames take 0.7 to 0.8.
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.8f, 1e-4);
  Time::SetTimeScale(1.0f);
  anim->CrossFadeInFixedTime(Animator::StringToHash("Death"), 0.2f);
  backend.StepFrames(1);
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.9f, 1e-4);  // still Idle
  backend.StepFrames(1);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Death"));
  // Death's clock starts with the fade, not with the switch: two frames of 0.1 s have run by the
  // time it becomes current, hence 0.2.
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-4);
}

TEST_F(AnimatorTest, NonLoopingStateHoldsAtTheEnd) {
  auto go = GameObject::Create("unit");
  auto anim = go->AddComponent<Animator>();
  anim->SetController(controller);
  anim->Play(Animator::StringToHash("Death"));
  // This is 2.5 s of a 1 s state; the time must stop at 1 instead of reading 2.5 or wrapping
  // round.
  backend.StepFrames(25);
  EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f);
  // The fixture's controller declares no parameters, so setting a value is enough to make it
  // readable. The setters here take the name and the getters its hash.
  anim->SetInteger("n", 3);
  anim->SetTrigger("go");
  EXPECT_EQ(anim->GetInteger(Animator::StringToHash("n")), 3);
  EXPECT_TRUE(anim->GetTrigger(Animator::StringToHash("go")));
}


// A controller with an upper-body layer beside the base layer, and declared parameters.
std::shared_ptr<AnimatorController> LayeredController() {
  // AddState without a layer index fills the base layer; the other overload takes the index that
  // AddLayer returned. The state added first on a layer is the one it starts in, so Idle and Aim
  // are the starting pair the tests expect.
  auto c = std::make_shared<AnimatorController>("layered");
  c->AddState("Idle", 1.0f, true);
  c->AddState("Run", 0.5f, true);
  int upper = c->AddLayer("Upper");
  c->AddState(upper, "Aim", 2.0f, true);
  c->AddState(upper, "Wave", 1.0f, false);
  c->AddParameter("speed", AnimatorParameterKind::Float, 1.5f);
  // The defaults are positional, float then int then bool, so the two zeros are there to reach the
  // bool that makes "armed" start as true.
  c->AddParameter("armed", AnimatorParameterKind::Bool, 0.0f, 0, true);
  c->AddParameter("jump", AnimatorParameterKind::Trigger);
  return c;
}

TEST_F(AnimatorTest, LayersPlayTheirOwnStatesWithLayerQualifiedHashes) {
  auto go = GameObject::Create("unit");
  auto anim = go->AddComponent<Animator>();
  anim->SetController(LayeredController());
  ASSERT_EQ(anim->layerCount(), 2);
  EXPECT_EQ(anim->GetLayerName(0), "Base Layer");
  EXPECT_EQ(anim->GetLayerIndex("Upper"), 1);
  EXPECT_EQ(anim->GetLayerIndex("Lower"), -1);
  EXPECT_EQ(anim->runtimeAnimatorController()->name(), "layered");
  // The full path is the layer's name, a dot and the state's name, so equal state names on two
  // layers would still hash differently.
  EXPECT_EQ(anim->GetCurrentAnimatorStateInfo(1).fullPathHash, Animator::StringToHash("Upper.Aim"));
  EXPECT_EQ(anim->GetCurrentAnimatorStateInfo(0).fullPathHash,
            Animator::StringToHash("Base Layer.Idle"));

  // Playing on one layer leaves the other where it was; both advance with the clock.
  anim->Play(Animator::StringToHash("Wave"), 1, 0.25f);
  anim->Play(Animator::StringToHash("Run"), 0, 0.5f);
  backend.StepFrames(2);  // 0.2 s
  AnimatorStateInfo upper = anim->GetCurrentAnimatorStateInfo(1);
  EXPECT_TRUE(upper.IsName("Wave"));
  // Wave lasts 1 s: the start offset 0.25 plus 0.2 s gives 0.45. Run lasts 0.5 s, so the same two
  // frames add 0.4 to its offset of 0.5, giving 0.9 below.
  EXPECT_NEAR(upper.normalizedTime, 0.45f, 1e-4);
  AnimatorStateInfo base = anim->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(base.IsName("Run"));
  EXPECT_NEAR(base.normalizedTime, 0.9f, 1e-4);
  // A non-looping state on a layer holds at its end.
  backend.StepFrames(10);
  EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(1).normalizedTime, 1.0f);

  // Layer -1 finds the layer that has the state; a state another layer owns, or a layer out of
  // range, changes nothing.
  anim->Play(Animator::StringToHash("Aim"), -1, 0.0f);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(1).IsName("Aim"));
  LogCapture logs;
  anim->Play(Animator::StringToHash("Idle"), 1, 0.0f);
  anim->Play(Animator::StringToHash("Idle"), 5, 0.0f);
  // One warning for the state that layer 1 lacks and one for the layer that does not exist.
  EXPECT_EQ(logs.Count(LogLevel::Warning), 2u);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(1).IsName("Aim"));
  // Asking about a layer out of range yields an info whose hash is 0; it does not throw.
  EXPECT_EQ(anim->GetCurrentAnimatorStateInfo(5).fullPathHash, 0);
}

TEST_F(AnimatorTest, InactiveLayersStandStill) {
  auto go = GameObject::Create("unit");
  auto anim = go->AddComponent<Animator>();
  anim->SetController(LayeredController());
  backend.StepFrames(3);
  go->SetActive(false);
  backend.StepFrames(5);
  // Aim lasts 2 s, so the three active frames make 0.3 / 2 = 0.15, and the five inactive ones add
  // nothing. One more active frame adds 0.05.
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.15f, 1e-4);
  go->SetActive(true);
  backend.StepFrames(1);
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.2f, 1e-4);
}

TEST_F(AnimatorTest, DeclaredParametersStartAtDefaultsAndRebindingResetsThem) {
  auto go = GameObject::Create("unit");
  auto anim = go->AddComponent<Animator>();
  anim->SetFloat("speed", 9.0f);  // set before the controller: kept
  anim->SetController(LayeredController());
  EXPECT_FLOAT_EQ(anim->GetFloat(Animator::StringToHash("speed")), 9.0f);
  EXPECT_TRUE(anim->GetBool(Animator::StringToHash("armed")));
  EXPECT_TRUE(anim->HasParameter(Animator::StringToHash("jump")));
  EXPECT_FALSE(anim->GetTrigger(Animator::StringToHash("jump")));

  // Kept state (the default): reactivation resumes.
  anim->Play(Animator::StringToHash("Run"), 0, 0.5f);
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Run"));

  // Not kept: every layer and declared parameter starts over; undeclared values stay.
  anim->keepAnimatorStateOnDisable = false;
  anim->Play(Animator::StringToHash("Wave"), 1, 0.5f);
  anim->SetBool("armed", false);
  anim->SetInteger("extra", 4);
  go->SetActive(false);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Run"));  // only on reactivation
  go->SetActive(true);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(1).IsName("Aim"));
  // It was set to false just before, so true can only be the declared default coming back.
  EXPECT_TRUE(anim->GetBool(Animator::StringToHash("armed")));
  // The 9.0 set before binding survived the binding but not this restart, which goes back to the
  // declared 1.5.
  EXPECT_FLOAT_EQ(anim->GetFloat(Animator::StringToHash("speed")), 1.5f);
  EXPECT_EQ(anim->GetInteger(Animator::StringToHash("extra")), 4);
  // A clone keeps the setting.
  auto copy = Object::Instantiate(go);
  EXPECT_FALSE(copy->GetComponent<Animator>()->keepAnimatorStateOnDisable);
}

TEST(AnimatorControllerTest, LayerNamesMustBeNewAndStatesNeedALayer) {
  AnimatorController c("c");
  // A new controller already has its base layer at index 0, so the first added layer gets 1 and
  // the name "Base Layer" is taken.
  EXPECT_EQ(c.AddLayer("Upper"), 1);
  EXPECT_THROW(c.AddLayer("Upper"), std::invalid_argument);
  EXPECT_THROW(c.AddLayer("Base Layer"), std::invalid_argument);
  EXPECT_THROW(c.AddLayer(""), std::invalid_argument);
  // Index 2 is one past the last layer. AddState throws for it, while layerName below accepts the
  // same index and returns an empty name.
  EXPECT_THROW(c.AddState(2, "X"), std::out_of_range);
  EXPECT_EQ(c.layerName(1), "Upper");
  EXPECT_EQ(c.layerName(2), "");
}

}  // namespace
}  // namespace tl
