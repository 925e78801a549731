/*
 * Checks the small components that turn animation events, buttons, toggles, schedules, timeline
 * clips and animator states into sounds and vibrations. The fixture puts a SoundManager and a
 * VibrationManager on one object and installs a headless phone whose device records each
 * vibration. A test fires a trigger, then reads the manager's list of effect sources or the
 * device's record. Clip lengths matter: the 2 s clip outlives the checks made on it, while the 0.1
 * s clips end within a few frames once the engine is stepped.
 */
#include <gtest/gtest.h>

#include "AudioFixtures.h"
#include "EngineFixture.h"
#include "TempDataDir.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Time.h"
#include "platform/host/HostBridge.h"
#include "platform/host/PhoneHost.h"
#include "platform/ui/Button.h"
#include "platform/ui/Toggle.h"
#include "sound/SoundManager.h"
#include "sound/SoundTriggers.h"
#include "sound/VibrationManager.h"

namespace tl {
namespace {

class SoundTriggersTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    PomeloStorageManager::Reset();
    test::MakeClipCatalogue(dir.Path(), {{"se/a", 2.0}, {"se/b", 0.1}, {"se/c", 0.1}});
    device = std::make_shared<HeadlessHostDevice>();
    // The host is installed before the managers are created, and the test keeps its own pointer to
    // the device so that it can read the recorded vibrations.
    HostRuntime::Install(PhoneHost::Make(device));
    Ref<GameObject> managers = GameObject::Create("Managers");
    sm = managers->AddComponent<SoundManager>();
    managers->AddComponent<VibrationManager>();
  }
  void TearDown() override {
    HostRuntime::ResetCurrent();
    AssetCatalogue::Clear();
    PomeloStorageManager::Reset();
    EngineFixture::TearDown();
  }
  // Gives the names in the order of the manager's list, so tests can compare play order as well as
  // number. A name is the last part of the clip's path: "se/c" appears as "c".
  std::vector<std::string> Playing() const {
    std::vector<std::string> names;
    for (const auto& p : sm->SeSources()) names.push_back(p->Name());
    return names;
  }

  test::TempDataDir dir;
  std::shared_ptr<HeadlessHostDevice> device;
  Ref<SoundManager> sm;
};

TEST_F(SoundTriggersTest, AnimationEventsPlayWithTheirParametersAndCaps) {
  Ref<GameObject> go = GameObject::Create("Fighter");
  go->AddComponent<Animator>();
  auto r = go->AddComponent<AnimationEventReceiver>();
  // The event carries a function name, a time, a string, an integer and a float. This function
  // takes the string as the path and the integer as the cap, so three events leave two sources.
  AnimationEvent shot{"OnPlaySEMaxCount", 0.0f, "se/a", 2, 0.0f};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(r->OnAnimationEvent(shot));
  EXPECT_EQ(Playing().size(), 2u);
  // Here the float parameter is used as the volume.
  EXPECT_TRUE(r->OnAnimationEvent({"OnPlaySEVolume", 0.0f, "se/b", 0, 0.5f}));
  EXPECT_FLOAT_EQ(sm->SeSources().back()->audioSource->volume(), 0.5f);
  r->randomPlaySEFilenames = {{{"se/c"}}};
  r->OnPlayRandomSE(1);  // outside the array
  EXPECT_EQ(Playing().size(), 3u);
  r->OnPlayRandomSE(0);
  EXPECT_EQ(Playing().back(), "c");
  EXPECT_TRUE(r->OnAnimationEvent({"OnPlayVibrationOnceStrong", 0.0f, "", 0, 0.0f}));
  EXPECT_EQ(device->recentVibrations().size(), 1u);
  // A function name the receiver doesn't know is reported by returning false, not by throwing.
  EXPECT_FALSE(r->OnAnimationEvent({"OnNothing", 0.0f, "", 0, 0.0f}));

  // The upper bound is exclusive, so 0 and 3 give 0, 1 or 2. With 200 draws, missing one of three
  // equally likely values is practically impossible.
  r->randomIntMin = 0;
  r->randomIntMax = 3;
  bool seen[4] = {};
  for (int i = 0; i < 200; ++i) {
    r->OnRandomInt();
    int v = go->GetComponent<Animator>()->GetInteger(Animator::StringToHash("RandomInt"));
    ASSERT_TRUE(v >= 0 && v < 3) << v;
    seen[v] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST_F(SoundTriggersTest, OnEvent1WrapsAnIndexErrorWithTheScenePath) {
  Ref<GameObject> root = GameObject::Create("Stage");
  Ref<GameObject> child = GameObject::Create("Enemy");
  child->transform()->SetParent(root->transform());
  auto r = child->AddComponent<AnimationEventReceiver>();
  r->onEvent1.AddListener([] { throw std::out_of_range("index 4"); });
  r->onEvent2.AddListener([] { throw std::out_of_range("index 5"); });
  // OnEvent1 turns an index error into a runtime_error whose text starts with the object's path in
  // the scene. std::out_of_range is not a runtime_error, so the first handler catches it only if
  // it was left unwrapped.
  try {
    r->OnEvent1();
    ADD_FAILURE();
  } catch (const std::out_of_range&) {
    ADD_FAILURE() << "not wrapped";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Stage/Enemy index 4");
  }
  // OnEvent2 doesn't wrap, so the original exception type reaches the caller.
  EXPECT_THROW(r->OnEvent2(), std::out_of_range);
  // logic_error is the base class of out_of_range. It must pass through unchanged, which shows
  // that only index errors are wrapped.
  r->onEvent1.handlers = {[] { throw std::logic_error("other"); }};
  EXPECT_THROW(r->OnEvent1(), std::logic_error);
  int hits = 0;
  r->eventArray.resize(1);
  r->eventArray[0].AddListener([&] { ++hits; });
  // Index 1 is outside the one-element array and is ignored, so only the call with index 0 counts.
  r->OnEventArray(1);
  r->OnEventArray(0);
  EXPECT_EQ(hits, 1);
}

TEST_F(SoundTriggersTest, ControlsPlayTheirSoundsAndVibrations) {
  Ref<GameObject> b = GameObject::Create("Buy");
  auto button = b->AddComponent<Button>();
  auto br = b->AddComponent<ButtonEventReceiver>();
  button->onClick.Invoke();  // nothing set: nothing happens
  EXPECT_TRUE(Playing().empty());
  EXPECT_TRUE(device->recentVibrations().empty());
  br->onClickPlaySEFilename = "se/b";
  br->randomPlaySEFilenames = {"se/c"};
  br->vibrationType = VibrationType::Once;
  button->onClick.Invoke();
  // The random effect is started before the fixed one, hence "c" ahead of "b".
  EXPECT_EQ(Playing(), (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(device->recentVibrations().size(), 1u);

  Ref<GameObject> t = GameObject::Create("Music");
  auto toggle = t->AddComponent<Toggle>();
  auto tr = t->AddComponent<ToggleEventReceiver>();
  tr->onClickPlaySEFilename = "se/a";
  tr->vibrationType = VibrationType::OnceWeak;
  // Switching off stays silent and switching on plays and vibrates. No frame is stepped in this
  // test, so the two button effects are still listed and the toggle's effect makes three.
  tr->OnValueChanged(false);
  EXPECT_EQ(Playing().size(), 2u);
  tr->OnValueChanged(true);
  EXPECT_EQ(Playing().size(), 3u);
  EXPECT_EQ(device->recentVibrations().size(), 2u);
}

TEST_F(SoundTriggersTest, ScheduleRepeatsAfterItsDelayAndEndsWithDeactivation) {
  Ref<GameObject> fx = GameObject::Create("Fx");
  // The object is inactive while the component is added and filled in, so the schedule is complete
  // before activation starts it.
  fx->SetActive(false);
  auto p = fx->AddComponent<PlaySE>();
  p->seInfoArray = {{1.0f, 2.0f, 0.5f, "se/b", 0}};
  std::vector<float> at;
  fx->SetActive(true);
  float start = Time::time();
  for (int f = 0; f < 240; ++f) {
    backend.Step();
    // Count new sources created this frame (each effect lasts a few frames).
    std::size_t n = 0;
    // A source whose time is still zero after the step was created in that frame, so each effect
    // is counted once even though it lasts several frames.
    for (const auto& s : sm->SeSources()) n += s->audioSource->time() == 0.0f;
    for (std::size_t i = 0; i < n; ++i) at.push_back(Time::time() - start);
  }
  // The first sound comes after the 1.0 s delay plus one 0.5 s interval, then at 2.0, 2.5 and 3.0
  // s. The 240 frames cover 4 s, so a schedule that did not end after its 2.0 s would add more.
  ASSERT_EQ(at.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(at[i], 1.5f + 0.5f * i, 0.05f) << i;

  // Deactivated during its delay: nothing for that activation.
  fx->SetActive(false);
  fx->SetActive(true);
  // 30 frames are 0.5 s, still inside the 1 s delay. The 200 frames that follow pass the time at
  // which the first sound would have come.
  backend.StepFrames(30);
  fx->SetActive(false);
  backend.StepFrames(200);
  EXPECT_TRUE(sm->SeSources().empty());
}

TEST_F(SoundTriggersTest, TimelineClipAndStateBehaviourForward) {
  PlaySETimelineClip clip;
  clip.playSEFilename = "se/c";
  auto behaviour = clip.CreatePlayable();
  EXPECT_EQ(behaviour->PlaySEFilename(), "se/c");
  // Starting the graph and preparing a frame must stay silent; the sound belongs to the moment the
  // clip itself begins to play.
  behaviour->OnGraphStart();
  behaviour->PrepareFrame();
  EXPECT_TRUE(Playing().empty());
  behaviour->OnBehaviourPlay();
  EXPECT_EQ(Playing(), (std::vector<std::string>{"c"}));

  SMBEventReceiver smb;
  int enter = 0, exit = 0;
  smb.onStateEnter.AddListener([&] { ++enter; });
  smb.onStateExit.AddListener([&] { ++exit; });
  auto controller = std::make_shared<AnimatorController>("c");
  controller->AddState("Idle", 1.0f).behaviours.push_back(std::make_shared<SMBEventReceiver>(smb));
  controller->AddState("Attack", 1.0f);
  Ref<GameObject> go = GameObject::Create("A");
  auto anim = go->AddComponent<Animator>();
  anim->SetController(controller);
  backend.Step();
  auto held = anim->GetBehaviour<SMBEventReceiver>();
  ASSERT_TRUE(held);
  int enters = 0;
  // The handlers are replaced on the instance the animator holds, and only after Idle has been
  // entered. So enters counts just the later return to Idle, and exit counts the change to Attack.
  held->onStateEnter.handlers = {[&] { ++enters; }};
  held->onStateExit.handlers = {[&] { ++exit; }};
  anim->CrossFadeInFixedTime("Attack", 0.0f);
  backend.Step();
  EXPECT_EQ(exit, 1);
  anim->CrossFadeInFixedTime("Idle", 0.0f);
  backend.Step();
  EXPECT_EQ(enters, 1);
}

}  // namespace
}  // namespace tl
