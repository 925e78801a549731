// How long particle effects play, and the components that end them or run a single action.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/particles/ParticleSystem.h"
#include "presentation/OneActionComponent.h"
#include "presentation/ParticleDestroyer.h"
#include "presentation/ParticleDisabler.h"
#include "presentation/ParticleEventReceiver.h"
#include "presentation/ParticleLifetime.h"

namespace tl::test {
namespace {

// The fixture runs quarter-second frames, so four steps are one second of unscaled time and the
// waits below can be counted in frames. The value is exact in binary, so adding frames brings in
// no rounding error.
class ParticleComponentsTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    backend.set_frameDelta(0.25);
  }
  // A system with a start lifetime of `life` and a duration of `duration`.
  static Ref<ParticleSystem> System(const Ref<GameObject>& go, float life, float duration) {
    auto ps = go->AddComponent<ParticleSystem>();
    ps->main.startLifetime = life;
    ps->main.duration = duration;
    ps->main.loop = false;
    return ps;
  }
};

TEST_F(ParticleComponentsTest, StartLifetimeModesGiveTheirLongestValue) {
  struct Case {
    const char* what;
    MinMaxCurve curve;
    float upper;   // ParticleDestroyer and ParticleDisabler
    float larger;  // larger of both constants
  };
  // For curves the highest value counts, with 0 as the floor: keys 1, 4 and 2 give 4, while -3 and
  // -1 give 0.
  const Case cases[] = {
      {"constant", 2.0f, 2.0f, 2.0f},
      {"curve", MinMaxCurve::OfCurve(AnimationCurve{{0, 1}, {0.5f, 4}, {1, 2}}), 4.0f, 4.0f},
      {"negative curve", MinMaxCurve::OfCurve(AnimationCurve{{0, -3}, {1, -1}}), 0.0f, 0.0f},
      {"two curves", MinMaxCurve::BetweenCurves(AnimationCurve{{0, 5}}, AnimationCurve{{0, 3}}),
       5.0f, 5.0f},
      {"two constants", MinMaxCurve::Between(1.0f, 3.0f), 3.0f, 3.0f},
      {"two constants, upper below lower", MinMaxCurve::Between(6.0f, 2.0f), 2.0f, 6.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(MaxStartLifetime(c.curve, false), c.upper) << c.what;
    // The flag matters for two constants in reverse order: Between(6, 2) gives its upper constant
    // 2 without it and the larger one, 6, with it.
    EXPECT_FLOAT_EQ(MaxStartLifetime(c.curve, true), c.larger) << c.what;
  }
}

TEST_F(ParticleComponentsTest, TrailsDurationAndSubEmittersAddUpAndCyclesEnd) {
  auto a = System(GameObject::Create("A"), 1.0f, 2.0f);
  auto death = System(GameObject::Create("Death"), 4.0f, 1.0f);
  auto birth = System(GameObject::Create("Birth"), 10.0f, 1.0f);
  a->trails.enabled = true;
  a->trails.lifetime = MinMaxCurve::Between(0.5f, 1.5f);
  ParticleLifetimeRules all, noSubs, bare;
  noSubs.addSubEmitters = false;
  bare = {false, false, false, true};
  // Start lifetime 1, the longer trail constant 1.5 and duration 2 add up to 4.5.
  EXPECT_FLOAT_EQ(ParticleSystemLifetime(*a, all), 1 + 1.5f + 2);

  a->subEmitters.enabled = true;
  a->subEmitters.emitters = {{death, ParticleSystemSubEmitterType::Death},
                             {death, ParticleSystemSubEmitterType::Collision}};
  // The sub-emitter plays for 4 + 1 = 5. It is listed for death and for collision but is added
  // once, so the sum is 9.5.
  EXPECT_FLOAT_EQ(ParticleSystemLifetime(*a, all), 4.5f + 5);
  EXPECT_FLOAT_EQ(ParticleSystemLifetime(*a, noSubs), 4.5f);
  EXPECT_FLOAT_EQ(ParticleSystemLifetime(*a, bare), 1);
  a->subEmitters.emitters.push_back({birth, ParticleSystemSubEmitterType::Birth});
  // A birth sub-emitter runs alongside its parent, so it is compared and not added: 10 + 1 = 11
  // exceeds 9.5 and replaces it.
  EXPECT_FLOAT_EQ(ParticleSystemLifetime(*a, all), 11) << "a longer birth sub-emitter raises it";

  // A cycle: each system counts the other once and stops there.
  death->subEmitters.enabled = true;
  death->subEmitters.emitters = {{a, ParticleSystemSubEmitterType::Death}};
  a->subEmitters.emitters = {{death, ParticleSystemSubEmitterType::Death}};
  // The new list no longer holds the birth emitter. The count goes from A, 4.5, to Death, 5, and
  // ends where Death points back to A.
  EXPECT_FLOAT_EQ(ParticleSystemLifetime(*a, all), 4.5f + 5);
  EXPECT_FLOAT_EQ(ParticleSystemLifetime(*death, all), 5 + 4.5f);

  // The largest over a hierarchy, inactive children included.
  auto root = GameObject::Create("Root");
  System(root, 1.0f, 1.0f);
  auto child = GameObject::Create("Child");
  child->transform()->SetParent(root->transform());
  System(child, 3.0f, 1.0f);
  child->SetActive(false);
  // The child needs 3 + 1 = 4 and the root 1 + 1 = 2. The systems are compared, not summed.
  EXPECT_FLOAT_EQ(ParticleHierarchyLifetime(root, all), 4);
}

TEST_F(ParticleComponentsTest, DestroyerCallsBackThenDestroysAfterTheLifetimeInScaledTime) {
  auto fx = GameObject::Create("Pop");
  System(fx, 0.25f, 0.25f);  // plays for half a second
  int calls = 0;
  bool aliveAtCall = false;
  auto d = fx->AddComponent<ParticleDestroyer>();
  d->callback();  // the default does nothing
  d->SetCallback([&] {
    ++calls;
    // A reference turns false once its object is destroyed, so this records that the callback ran
    // before the destruction.
    aliveAtCall = static_cast<bool>(fx);
  });
  Time::SetTimeScale(0.5f);  // half a second of effect takes four frames
  backend.StepFrames(3);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(fx);
  // At half speed a frame counts 0.125 s, so the half second is over after four frames. The checks
  // stand on either side of that, after three and after five.
  backend.StepFrames(2);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(aliveAtCall);
  EXPECT_FALSE(fx);
}

TEST_F(ParticleComponentsTest, DisablerWaitsItsIntervalAfterEachActivation) {
  auto fx = GameObject::Create("Hit");
  System(fx, 0.5f, 0.25f);
  auto sub = System(GameObject::Create("Sub"), 10.0f, 10.0f);
  fx->GetComponent<ParticleSystem>()->subEmitters = {true, {{sub, ParticleSystemSubEmitterType::Death}}};
  auto dis = fx->AddComponent<ParticleDisabler>();
  // The interval is 0.5 + 0.25. It is already set when the component has just been added to an
  // active object.
  EXPECT_FLOAT_EQ(dis->interval, 0.75f) << "sub-emitters do not count";
  backend.StepFrames(2);
  EXPECT_TRUE(fx->activeSelf());
  backend.StepFrames(1);  // three quarters of a second
  EXPECT_FALSE(fx->activeSelf());

  // The time spent switched off must not count towards the next wait.
  backend.StepFrames(4);
  fx->SetActive(true);
  backend.StepFrames(2);
  fx->SetActive(false);  // the wait starts again from the next activation
  fx->SetActive(true);
  backend.StepFrames(2);
  // Two frames ran before the restart and two after it. A wait carried over from before would have
  // ended by now; the new one needs a third frame.
  EXPECT_TRUE(fx->activeSelf());
  backend.StepFrames(1);
  EXPECT_FALSE(fx->activeSelf());

  // A longer interval set in the scene is kept.
  auto slow = GameObject::Create("Slow");
  slow->SetActive(false);
  System(slow, 0.25f, 0.25f);
  auto keep = slow->AddComponent<ParticleDisabler>();
  keep->interval = 2.0f;
  slow->SetActive(true);
  // The system itself would need 0.25 + 0.25 = 0.5 s, so the 2 s already in the field is the
  // longer wait and stays.
  EXPECT_FLOAT_EQ(keep->interval, 2.0f);
}

TEST_F(ParticleComponentsTest, EventReceiverRaisesOnEndAfterTheStartLifetimeAndCancelsWhenOff) {
  auto fx = GameObject::Create("Ring");
  fx->SetActive(false);
  // The duration of 5 is there to be ignored. If it counted, the end would not come within the two
  // frames stepped below.
  auto ps = System(fx, 0.0f, 5.0f);
  ps->main.startLifetime = MinMaxCurve::Between(0.5f, 0.25f);  // the larger constant counts
  auto rx = fx->AddComponent<ParticleEventReceiver>();
  int ends = 0;
  rx->OnEnd().AddListener([&] { ++ends; });
  fx->SetActive(true);
  EXPECT_FLOAT_EQ(rx->Interval(), 0.5f) << "no duration, trails or sub-emitters";
  backend.StepFrames(2);
  EXPECT_EQ(ends, 1);
  fx->SetActive(false);
  fx->SetActive(true);
  backend.StepFrames(1);
  // One frame, 0.25 s, of the 0.5 s wait has passed. The four frames that follow would reach its
  // end if switching off did not cancel it.
  fx->SetActive(false);  // cancelled before its end
  backend.StepFrames(4);
  EXPECT_EQ(ends, 1);
}

TEST_F(ParticleComponentsTest, SortingOrderGoesToTheParticleRenderer) {
  auto fx = GameObject::Create("Sorted");
  fx->SetActive(false);
  auto r = fx->AddComponent<ParticleSystemRenderer>();
  fx->AddComponent<ParticleSortingOrder>()->sortingOrder = 7;
  fx->SetActive(true);
  // The order is copied to the renderer on activation, so no frame is needed before the check.
  EXPECT_EQ(r->sortingOrder, 7);
}

TEST_F(ParticleComponentsTest, OneActionRunsOnceInTheNextFrameAndRemovesItsObject) {
  auto go = GameObject::Create("Once");
  auto one = go->AddComponent<OneActionComponent>();
  int runs = 0;
  backend.StepFrames(1);
  EXPECT_FALSE(one->hasAction);
  EXPECT_TRUE(go) << "nothing to run, nothing removed";
  one->SetAction([&] { ++runs; });
  EXPECT_TRUE(one->hasAction);
  // SetAction just stores the action, so the caller's own code finishes before it runs.
  EXPECT_EQ(runs, 0);
  backend.StepFrames(1);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(go);
  // The object went together with its action, so further frames find nothing to run again.
  backend.StepFrames(2);
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace tl::test
