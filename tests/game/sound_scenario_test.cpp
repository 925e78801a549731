/*
 * Plays the main scene frame by frame and checks what the player hears and feels, which settings
 * survive a restart, and which analytics events are written. Sound and vibration are read from one
 * JSON state, analytics from an event file in the test's data directory. The engine settings are
 * initialised before the scene boots, and a simulated restart repeats that order. The clip decoder
 * and the analytics options are static, so a test that changes them puts them back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "MainSceneFixture.h"
#include "flow/AnalyticsServices.h"
#include "flow/InitializeEngineSettings.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Application.h"
#include "platform/host/HostBridge.h"
#include "platform/host/PhoneHost.h"
#include "scene/DontDestroyObject.h"
#include "scene/SceneSound.h"
#include "sound/SoundManager.h"
#include "sound/VibrationManager.h"

namespace tl::test {
namespace {

class SoundScenarioTest : public MainSceneFixture {
 protected:
  void SetUp() override {
    MainSceneFixture::SetUp();
    HostRuntime::ResetCurrent();
    InitializeEngineSettings::Initialize();
  }
  // Pending tracking answers are waited for first, while the host and the scene they belong to
  // still exist.
  void TearDown() override {
    AnalyticsServices::WaitForAnswers();
    HostRuntime::ResetCurrent();
    MainSceneFixture::TearDown();
  }
  Json Sound() { return SceneSound::State(); }
  bool Sounding(const std::string& name) {
    // The state is kept in a local because `e` refers into it: looping over Sound()["effects"]
    // directly would leave the loop with a reference into a destroyed temporary.
    Json s = Sound();
    for (const auto& e : s["effects"])
      if (e.get<std::string>() == name) return true;
    return false;
  }
};

TEST_F(SoundScenarioTest, StartUpMakesThePersistentManagersOnce) {
  Ref<GameObject> dd = GameObject::Find(DontDestroyObject::kName);
  ASSERT_TRUE(dd);
  EXPECT_TRUE(dd->IsPersistent());
  EXPECT_TRUE(dd->GetComponent<SoundManager>());
  EXPECT_TRUE(dd->GetComponent<VibrationManager>());
  EXPECT_EQ(Application::targetFrameRate(), 60);
  // SetUp has already initialised once. This second call, the boot and the scene load after it
  // must all keep the existing object, so one SoundManager remains and Find returns the same `dd`.
  InitializeEngineSettings::Initialize();
  Boot();
  EXPECT_EQ(Object::FindObjectsOfType<SoundManager>().size(), 1u);
  SceneManager::LoadScene(MainScene::kName);
  backend.Step();
  EXPECT_EQ(GameObject::Find(DontDestroyObject::kName), dd);
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(SoundScenarioTest, APlayerHearsTheModeMusicBuysMergesAndWins) {
  Boot();
  backend.StepFrames(2);
  EXPECT_EQ(Sound()["music"], "Sounds/BGM/warrior");
  ASSERT_TRUE(Buy());
  EXPECT_TRUE(Sounding("purchase"));
  // Merge the seeded fighter with the bought one: the pop sounds and the phone vibrates.
  int a = -1, b = -1;
  // The first fighter's cell goes to `a` and each later one overwrites `b`, so this picks the pair
  // only while exactly two fighters stand on the grid: cells 7 and 12 give a = 7, b = 12.
  for (const auto& p : Actors()->playerLists) (a < 0 ? a : b) = p->posIndex;
  // The count is taken before the drag, since the check is that the merge adds to the list, not
  // that the list is filled.
  std::size_t before = Sound()["vibrations"].size();
  DragToCell(a, b);
  backend.Step();
  EXPECT_TRUE(Sounding("merge_pop"));
  EXPECT_GT(Sound()["vibrations"].size(), before);
  ASSERT_TRUE(Click(Stage()->startPanel->button_start));
  backend.StepSeconds(12.0);
  ASSERT_STREQ(StagePhaseName(Stage()->Phase()), "result");
  backend.StepFrames(40);
  EXPECT_EQ(Sound()["music"], "Sounds/BGM/result");
  EXPECT_EQ(Errors(), 0u);
}

// Where clips are decoded in full (the window), the stage's first frame does not wait for the
// music's decode: the music starts once the loader thread has it.
TEST_F(SoundScenarioTest, MusicDecodedInFullStartsWhenDecodedWithoutHoldingTheFirstFrame) {
  // Keeps the decoder waiting until the test lets it go. The shared future can be copied into the
  // decoder, which a plain std::future does not allow.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> decodes{0};
  AudioClip::SetDecoder([released, &decodes](const std::string& path) {
    ++decodes;
    released.wait_for(std::chrono::seconds(2));  // a first frame that waits fails, not hangs
    return AudioClip::DecodeBuiltIn(path, false);
  });
  // Declared after everything the decoder uses, so it is destroyed first and removes the decoder
  // while `decodes` still exists. It also releases a waiting decoder if the test ends early. On
  // the normal path the promise is already set, and a second set_value throws, which must not
  // leave a destructor.
  struct Restore {
    std::promise<void>& release;
    ~Restore() {
      try {
        release.set_value();
      } catch (const std::future_error&) {
      }
      AudioClip::SetDecoder(nullptr);
    }
  } restore{release};
  Boot();
  backend.StepFrames(2);  // the decoder holds the music: the frames go on without it
  EXPECT_EQ(Sound()["music"], "");
  release.set_value();
  // The decode runs on a real thread, so stepping frames alone is not enough: each round sleeps 1
  // ms to give it time. The limit of 600 rounds turns music that never starts into a failed check
  // instead of a hang.
  for (int i = 0; i < 600 && Sound()["music"] != "Sounds/BGM/warrior"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    backend.Step();
  }
  EXPECT_EQ(Sound()["music"], "Sounds/BGM/warrior");
  EXPECT_EQ(decodes.load(), 1);  // the manager's play used the decoded clip
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(SoundScenarioTest, SettingsPanelSavesAndIsRememberedAfterARestart) {
  Boot();
  Ref<GameObject> panel = GameObject::Find("SettingsPanel");
  EXPECT_FALSE(panel);  // hidden until the gear is pressed
  Ref<Button> gear = GameObject::Find("SettingsButton")->GetComponent<Button>();
  ASSERT_TRUE(Click(gear));
  // The first lookup found nothing because the panel was hidden, so it is looked up again after
  // the click.
  panel = GameObject::Find("SettingsPanel");
  ASSERT_TRUE(panel);
  auto settings = panel->GetComponent<SettingsPanel>();
  EXPECT_TRUE(settings->toggle_bgm->isOn());
  settings->toggle_bgm->set_isOn(false);
  settings->slider_se->set_value(0.3f);
  settings->toggle_vibration->set_isOn(false);
  backend.Step();
  EXPECT_EQ(Sound()["music"], "Sounds/BGM/warrior");  // playing, muted
  EXPECT_TRUE(SoundManager::Instance()->BgmSource()->mute);
  // A restart: the settings come back from Settings_Data.
  Engine::Reset();
  // The store is reset together with the engine, so the values checked below have to come from the
  // saved file and not from memory.
  PomeloStorageManager::Reset();
  InitializeEngineSettings::Initialize();
  Boot();
  auto sm = SoundManager::Instance();
  EXPECT_FALSE(sm->IsEnabled(SoundType::BGM));
  EXPECT_FLOAT_EQ(sm->GetVolume(SoundType::SE), 0.3f);
  EXPECT_FALSE(VibrationManager::Instance()->IsEnable());
  ASSERT_TRUE(Click(GameObject::Find("SettingsButton")->GetComponent<Button>()));
  EXPECT_FALSE(GameObject::Find("SettingsPanel")->GetComponent<SettingsPanel>()->toggle_bgm->isOn());
}

TEST_F(SoundScenarioTest, FocusLossPausesTheMusicAndItComesBack) {
  Boot();
  backend.StepFrames(30);
  Application::SetPaused(true);
  backend.StepFrames(10);
  // A paused source reports no music, unlike the muted one in the settings test, which still
  // reports its name.
  EXPECT_EQ(Sound()["music"], "");
  Application::SetPaused(false);
  backend.StepFrames(21);
  EXPECT_EQ(Sound()["music"], "Sounds/BGM/warrior");
}

TEST_F(SoundScenarioTest, AnalyticsStartOncePerPlatformPathAndEachReturnActivates) {
  // Reads the file anew on each call, one JSON object per line; a file that does not exist yet
  // counts as no events.
  auto events = [&] {
    std::vector<std::string> e;
    std::istringstream in(dir.Has("analytics.jsonl") ? dir.Read("analytics.jsonl") : "");
    for (std::string line; std::getline(in, line);) e.push_back(Json::parse(line)["event"]);
    return e;
  };
  auto count = [&](const std::string& name) {
    // Held in a local so that begin and end belong to the same vector.
    auto e = events();
    return std::count(e.begin(), e.end(), name);
  };
  AnalyticsServices::SetEventFile("analytics.jsonl");
  AnalyticsServices::SetPlatform(RuntimePlatform::Android);
  Boot();
  EXPECT_EQ(count("analytics.initialize"), 1);
  EXPECT_EQ(count("analytics.trackingRequest"), 0);
  EXPECT_EQ(count("social.activateApp"), 1);
  Application::SetPaused(true);
  Application::SetPaused(false);
  // One activation from the boot and one from the return; losing focus adds none.
  EXPECT_EQ(count("social.activateApp"), 2);

  // Emptying the file restarts the counts at 0, so the Android events above do not count towards
  // the iPhone path.
  dir.Write("analytics.jsonl", "");
  AnalyticsServices::SetPlatform(RuntimePlatform::IPhonePlayer);
  AnalyticsServices::SetTrackingAnswer(TrackingAnswer::Denied);
  SceneManager::LoadScene(MainScene::kName);
  backend.StepFrames(2);
  EXPECT_EQ(count("analytics.trackingRequest"), 1);
  // Waiting only makes sure the answer has arrived; the frames stepped next let the game act on
  // it.
  AnalyticsServices::WaitForAnswers();
  backend.StepFrames(3);
  EXPECT_EQ(count("analytics.initialize"), 1);  // in the frame after the answer, denied or not
  AnalyticsServices::SetPlatform(RuntimePlatform::Desktop);
  AnalyticsServices::SetTrackingAnswer(TrackingAnswer::Authorized);
  AnalyticsServices::SetEventFile("");
}

}  // namespace
}  // namespace tl::test
