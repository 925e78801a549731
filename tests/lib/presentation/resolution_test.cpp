// Adaptive resolution: the half-size floor, the strictly-below-50 rule, the once-per-process
// saved scale, and saved scales that cannot be used.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "TempDataDir.h"
#include "persistence/LocalCacheManager.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/Screen.h"
#include "presentation/ResolutionAdjustment.h"

namespace tl {
namespace {

using PSM = PomeloStorageManager;
// The storage that holds the scale; on disk it is `Settings_Data.pomelo`, which the last test
// writes by hand.
constexpr auto kSettings = PomeloStorageFilename::Settings_Data;

class ResolutionTest : public test::EngineFixture {
 protected:
  // Screen, both stores and the loaded flag are static and outlive a test. Clearing them makes
  // each test start like a new process at the native 540 by 960.
  void SetUp() override {
    EngineFixture::SetUp();
    Screen::Reset();
    PSM::Reset();
    LocalCacheManager::Clear();
    ResolutionAdjustment::isLoadedRate = false;
  }
  // The engine goes first, because a component can still change the screen while it is destroyed;
  // the statics are reset after that.
  void TearDown() override {
    EngineFixture::TearDown();
    PSM::Reset();
    LocalCacheManager::Clear();
    Screen::Reset();
  }
  // The object is inactive while the fields are set, so the component starts with them and not
  // with its defaults. It then waits one second and samples 30 frames.
  Ref<ResolutionAdjustment> Make(bool loadOnly = false) {
    auto go = GameObject::Create("Resolution");
    go->SetActive(false);
    auto r = go->AddComponent<ResolutionAdjustment>();
    r->isLoadOnly = loadOnly;
    r->offsetTime = 1.0f;
    r->measurementFrameCount = 30;
    go->SetActive(true);
    return r;
  }
  // Runs a measured scene at `fps` frames a second and leaves it.
  void RunScene(double fps) {
    backend.set_frameDelta(1.0 / fps);
    auto r = Make();
    // Long enough for the wait and the samples at the rates used here: at 40 frames a second that
    // is 1 + 30 / 40 = 1.75 seconds.
    backend.StepSeconds(2.5);
    Object::DestroyImmediate(r->gameObject());
  }
  test::TempDataDir dir;
};

TEST_F(ResolutionTest, FastFirstRunChangesNothing) {
  RunScene(60);
  EXPECT_EQ(Screen::width(), 540);
  EXPECT_FALSE(PSM::Exists(kSettings, "SavedRate"));
  // Half of the native 540 by 960 is noted even when nothing is lowered; it is the floor for later
  // scenes.
  EXPECT_EQ(LocalCacheManager::Load<int>("DefaultScreenHalfHeight"), 480);
  EXPECT_EQ(LocalCacheManager::Load<int>("DefaultScreenHalfWidth"), 270);
}

TEST_F(ResolutionTest, SlowScenesLowerByStepsDownToTheFloor) {
  RunScene(50);  // exactly 50: not below
  EXPECT_EQ(Screen::height(), 960);
  RunScene(40);
  // One step is a factor of 0.8: 540 becomes 432 and 960 becomes 768.
  EXPECT_EQ(Screen::width(), 432);
  EXPECT_EQ(Screen::height(), 768);
  EXPECT_FLOAT_EQ(PSM::Load<float>(kSettings, "SavedRate"), 0.8f);
  RunScene(40);  // a second scene of the same process measures again
  // The steps multiply: 960 * 0.8 * 0.8 = 614.4, cut to 614.
  EXPECT_EQ(Screen::height(), 614);
  EXPECT_FLOAT_EQ(PSM::Load<float>(kSettings, "SavedRate"), 0.64f);
  RunScene(40);
  RunScene(40);  // 0.8^4 of the native size would be below half: held at the floor
  // The third scene gives 0.512, still above half. The fourth would give about 0.41 and is held at
  // 0.5.
  EXPECT_EQ(Screen::width(), 270);
  EXPECT_EQ(Screen::height(), 480);
  const float saved = PSM::Load<float>(kSettings, "SavedRate");
  RunScene(40);  // at the floor nothing is measured any more
  // Compared exactly, since the stored value should not be touched at all.
  EXPECT_EQ(PSM::Load<float>(kSettings, "SavedRate"), saved);
}

TEST_F(ResolutionTest, PausedSamplingNeverLowers) {
  backend.set_frameDelta(1.0 / 20);
  auto r = Make();
  backend.StepSeconds(1.2);  // past the offset
  // About 0.2 seconds of samples are in, some 4 of the 30 frames. At this rate the rest would be
  // complete well within the 2 seconds below, so only the pause can prevent a lowering.
  Time::SetTimeScale(0.0f);
  backend.StepSeconds(2.0);
  Object::DestroyImmediate(r->gameObject());
  EXPECT_EQ(Screen::height(), 960);
}

TEST_F(ResolutionTest, MeasuringWaitsForTheSplash) {
  Application::SetShowingSplashScreen(true);
  backend.set_frameDelta(1.0 / 30);
  auto r = Make();
  // Without the splash, 1 + 30 / 30 = 2 seconds would have been enough to finish measuring.
  backend.StepSeconds(5.0);
  EXPECT_FALSE(r->downResolution);
  Application::SetShowingSplashScreen(false);
  backend.StepSeconds(2.5);
  EXPECT_TRUE(r->downResolution);
}

TEST_F(ResolutionTest, SavedScaleAppliesOncePerProcessAtTheFloorAtMost) {
  PSM::Save(kSettings, "SavedRate", 0.4f);
  auto first = Make();
  backend.Step();
  EXPECT_EQ(Screen::width(), 270);  // half, not 0.4
  EXPECT_EQ(Screen::height(), 480);
  Object::DestroyImmediate(first->gameObject());
  // Puts the native size back, so that a second application of the saved scale would show.
  Screen::SetResolution(540, 960);
  Make();
  backend.Step();
  EXPECT_EQ(Screen::height(), 960);  // already applied in this process
}

TEST_F(ResolutionTest, LoadOnlyAppliesWhenDestroyedIfNobodyDidYet) {
  PSM::Save(kSettings, "SavedRate", 0.8f);
  auto r = Make(true);
  backend.StepSeconds(3.0);
  // Three seconds in a running scene neither measure nor apply anything in this mode; the scale
  // waits for the component's end.
  EXPECT_EQ(Screen::height(), 960);
  Object::DestroyImmediate(r->gameObject());
  EXPECT_EQ(Screen::height(), 768);
}

TEST_F(ResolutionTest, UnusableSavedScalesAreIgnored) {
  const struct {
    const char* json;
    int height;  // after start
    float savedAfterSlowScene;
  } cases[] = {
      {"0", 960, 0.8f},   {"-0.5", 960, 0.8f}, {"2.5", 960, 0.8f},
      {"\"fast\"", 960, 0.8f}, {"1e39", 960, 0.8f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    PSM::Reset();
    LocalCacheManager::Clear();
    // Without this only the first case would read the saved value, as loading happens once per
    // process.
    ResolutionAdjustment::isLoadedRate = false;
    Screen::Reset();
    // The store keeps each value as JSON text inside a JSON string, so the quotes of the inner
    // text have to be escaped before it is embedded.
    std::string inner = std::string("{\"target\":[") + c.json + "]}", escaped;
    for (char ch : inner) {
      if (ch == '"') escaped += '\\';
      escaped += ch;
    }
    dir.Write("Settings_Data.pomelo",
              "{\"target\":[{\"tag\":\"SavedRate\",\"data\":\"" + escaped + "\"}]}");
    EXPECT_FALSE(ResolutionAdjustment::SavedRate().has_value() && *ResolutionAdjustment::SavedRate() < 1.0f);
    backend.set_frameDelta(1.0 / 40);
    auto r = Make();
    backend.Step();
    EXPECT_EQ(Screen::height(), c.height);
    backend.StepSeconds(2.5);
    Object::DestroyImmediate(r->gameObject());
    // The slow scene starts from the full size, not from the bad value: 960 * 0.8 = 768, and 0.8
    // then replaces the bad entry.
    EXPECT_EQ(Screen::height(), 768);
    EXPECT_FLOAT_EQ(PSM::Load<float>(kSettings, "SavedRate"), c.savedAfterSlowScene);
  }
}

}  // namespace
}  // namespace tl
