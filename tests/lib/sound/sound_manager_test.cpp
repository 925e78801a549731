/*
 * Checks music, sound effects, voices and loops by asking a SoundManager to play clips, stepping
 * the headless engine frame by frame, then reading the sources it holds. The fixture writes short
 * clips of known length into a temporary directory, so expected ends can be counted in frames at
 * 60 a second. Settings go through PomeloStorageManager, whose files outlive the manager within a
 * test; a restart is imitated by resetting the engine and the storage and creating a new manager.
 * Storage is reset before the first manager is created and again at teardown, so cached settings
 * don't leak between tests.
 */
#include <gtest/gtest.h>

#include "platform/assets/AssetCatalogue.h"

#include <cmath>

#include "AudioFixtures.h"
#include "EngineFixture.h"
#include "TempDataDir.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Application.h"
#include "sound/SoundManager.h"

namespace tl {
namespace {

class SoundManagerTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    PomeloStorageManager::Reset();
    // Clips: 0.5 s and 1 s effects, a second effect path with the first one's name, music.
    test::MakeClipCatalogue(dir.Path(), {{"se/pop", 0.5}, {"alt/pop", 0.5}, {"se/long", 1.0},
                                         {"bgm/main", 4.0}, {"bgm/main_b", 4.0}});
    sm = Create();
  }
  void TearDown() override {
    AssetCatalogue::Clear();
    PomeloStorageManager::Reset();
    EngineFixture::TearDown();
  }
  Ref<SoundManager> Create() { return GameObject::Create("Sound")->AddComponent<SoundManager>(); }
  // Imitates closing and reopening the program. Resetting the storage drops what is held in
  // memory, so the new manager can only find settings that reached the files in dir. References
  // taken from the old manager must not be used afterwards.
  void Restart() {
    Engine::Reset();
    PomeloStorageManager::Reset();
    sm = Create();
  }

  test::TempDataDir dir;
  Ref<SoundManager> sm;
};

TEST_F(SoundManagerTest, CapRestartsTheOldestCopyAndDropsTheNewCallback) {
  int calls[3] = {0, 0, 0};
  backend.Step();
  // With a cap of 2, the first two calls create sources and the third creates none. The callback
  // of that third call is lost, which is why calls[2] is still 0 at the end.
  for (int i = 0; i < 3; ++i) sm->PlaySE("se/pop", [&calls, i] { ++calls[i]; }, 2);
  ASSERT_EQ(sm->SeSources().size(), 2u);
  // Half-way through, a third request restarts the first copy from the start.
  backend.StepFrames(15);
  Ref<AudioSource> first = sm->SeSources()[0]->audioSource;
  Ref<AudioSource> second = sm->SeSources()[1]->audioSource;
  sm->PlaySE("alt/pop", 2);  // another path, the same clip name: the same cap
  EXPECT_EQ(sm->SeSources().size(), 2u);
  EXPECT_FLOAT_EQ(first->time(), 0.0f);
  EXPECT_GT(second->time(), 0.2f);
  // The second copy has now run 15 + 20 = 35 frames, past the 30 frames of a 0.5 s clip. The first
  // was restarted at frame 15, so it is only at frame 20 and needs the next 15 to finish.
  backend.StepFrames(20);
  EXPECT_EQ(calls[1], 1);  // the second copy ended and was reaped
  EXPECT_EQ(calls[0], 0);
  backend.StepFrames(15);
  EXPECT_EQ(calls[0], 1);
  EXPECT_EQ(calls[2], 0);
  EXPECT_TRUE(sm->SeSources().empty());

  // A cap of zero or less means no limit, so all four copies stay alive together.
  for (int cap : {0, -1}) {
    for (int i = 0; i < 4; ++i) sm->PlaySE("se/pop", cap);
    EXPECT_EQ(sm->SeSources().size(), 4u) << "cap " << cap;
    sm->StopSE();
  }
}

// Both 0.5 s effects end in the same frame. The list is walked from its end, so the one requested
// last reports first, giving 2 and then 1, while the 1 s effect stays in the list.
TEST_F(SoundManagerTest, ReapingAfterTheUpdatesWalksFromTheEndAndDestroysTheSources) {
  std::vector<int> order;
  sm->PlaySE("se/pop", [&] { order.push_back(1); });
  sm->PlaySE("se/long", [&] { order.push_back(3); });
  sm->PlaySE("se/pop", [&] { order.push_back(2); });
  Ref<AudioSource> src = sm->SeSources()[0]->audioSource;
  int before = backend.framesStepped();
  ASSERT_TRUE(backend.StepUntil([&] { return !order.empty(); }, 100));
  EXPECT_EQ(backend.framesStepped() - before, 30);  // 0.5 s at 60 frames a second
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  backend.Step();
  EXPECT_FALSE(src);  // destroyed at the end of the reaping frame
  EXPECT_EQ(sm->SeSources().size(), 1u);
}

TEST_F(SoundManagerTest, PitchTwoEndsAnEffectInHalfItsLength) {
  // The arguments after the path are cap, volume and pitch. At pitch 2 the 1 s clip lasts 0.5 s,
  // so it is still listed after 29 frames and gone after the 30th.
  sm->PlaySE("se/long", 0, 1.0f, 2.0f);
  backend.StepFrames(29);
  EXPECT_EQ(sm->SeSources().size(), 1u);
  backend.StepFrames(1);
  EXPECT_TRUE(sm->SeSources().empty());
}

TEST_F(SoundManagerTest, PlayBgmIgnoresSubstringsOfTheCurrentPathAndTheSameClip) {
  sm->PlayBGM("bgm/main_b");
  Ref<AudioSource> music = sm->BgmSource();
  ASSERT_TRUE(music && music->isPlaying());
  backend.StepFrames(30);
  // A path contained in the current one counts as already playing. The music time stays above 0.4
  // s after 30 frames, which shows that the track was neither restarted nor replaced.
  for (const char* p : {"bgm/main", "bgm/", ""}) {
    sm->PlayBGM(p);
    EXPECT_EQ(sm->BgmFilePath(), "bgm/main_b") << p;
    EXPECT_GT(music->time(), 0.4f) << p;
  }
  Ref<AudioClip> clip = music->clip;
  // Pausing first makes a restart visible: if asking for the clip already loaded started it again,
  // the source would no longer be paused.
  sm->PauseBGM();
  sm->PlayBGM(clip);
  EXPECT_TRUE(music->isPaused());
  sm->StopBGM();
  EXPECT_EQ(sm->BgmFilePath(), "");
  EXPECT_FALSE(music->clip);
  // This path was ignored while main_b was current, so the stop above is what lets it through.
  sm->PlayBGM("bgm/main", 0.5f);
  EXPECT_EQ(music->clip->name(), "main");
  EXPECT_FLOAT_EQ(music->volume(), 0.5f);
  EXPECT_TRUE(music->loop);
}

TEST_F(SoundManagerTest, SwitchesAndVolumesFollowTheirRules) {
  Ref<AudioSource> loopBefore = sm->PlaySELoop("se/long");
  sm->PlaySE("se/pop");
  // Switching effects off mutes one-shot sources that are already playing but leaves a running
  // loop audible. A loop created afterwards starts muted.
  sm->SaveEnabledSE(false);
  EXPECT_TRUE(sm->SeSources()[0]->audioSource->mute);
  EXPECT_FALSE(loopBefore->mute);
  EXPECT_TRUE(sm->PlaySELoop("alt/pop")->mute);
  // Asking for a loop that already runs returns the existing source instead of adding a second
  // one.
  EXPECT_EQ(sm->PlaySELoop("se/long"), loopBefore);

  sm->PlayBGM("bgm/main", 0.8f);
  sm->SaveEnabledBGM(false);
  EXPECT_TRUE(sm->BgmSource()->mute);
  // The volume set here multiplies the one given at play time: 0.8 × 0.5 = 0.4. A volume above
  // zero also unmutes the source although the music switch is off, and zero mutes it again.
  sm->ChangeVolumeBGM(0.5f);
  EXPECT_FALSE(sm->BgmSource()->mute);
  EXPECT_FLOAT_EQ(sm->BgmSource()->volume(), 0.4f);
  sm->ChangeVolumeBGM(0.0f);
  EXPECT_TRUE(sm->BgmSource()->mute);

  sm->ChangeVolumeSE(0.5f);
  EXPECT_FLOAT_EQ(loopBefore->volume(), 0.5f);
  sm->SaveVolumeSE(0.25f);
  sm->SaveVolumeBGM(0.75f);
  Restart();
  EXPECT_FLOAT_EQ(sm->GetVolume(SoundType::SE), 0.25f);
  EXPECT_FLOAT_EQ(sm->GetVolume(SoundType::BGM), 0.75f);
  EXPECT_FALSE(sm->IsEnabled(SoundType::SE));
  // The switch is still off after the restart, so the unmuting by ChangeVolumeBGM touched only the
  // source and not the stored setting.
  EXPECT_FALSE(sm->IsEnabled(SoundType::BGM));
  EXPECT_TRUE(sm->IsEnabled(SoundType::Voice));
  EXPECT_FLOAT_EQ(sm->GetVolume(static_cast<SoundType>(7)), 0.25f);  // any other value: effects
}

// Numbers outside 0 to 1 are clamped, so 7.5 becomes 1 and -2 becomes 0. Values of the wrong type
// fall back to full volume or enabled, and the file is kept under a "damaged" name. None of this
// is logged as an error.
TEST_F(SoundManagerTest, StoredVolumesOutOfRangeOrOfTheWrongTypeAreRepaired) {
  PomeloStorageManager::Save(PomeloStorageFilename::Settings_Data, "VolumeBGM", 7.5f);
  PomeloStorageManager::Save(PomeloStorageFilename::Settings_Data, "VolumeSE", -2.0f);
  PomeloStorageManager::Save(PomeloStorageFilename::Settings_Data, "VolumeVoice", std::string("quiet"));
  PomeloStorageManager::Save(PomeloStorageFilename::Settings_Data, "EnabledSE", std::string("loud"));
  Restart();
  EXPECT_FLOAT_EQ(sm->GetVolume(SoundType::BGM), 1.0f);
  EXPECT_FLOAT_EQ(sm->GetVolume(SoundType::SE), 0.0f);
  EXPECT_FLOAT_EQ(sm->GetVolume(SoundType::Voice), 1.0f);
  EXPECT_TRUE(sm->IsEnabled(SoundType::SE));
  bool kept = false;
  for (const auto& f : dir.Files()) kept |= f.rfind("Settings_Data.pomelo.damaged-", 0) == 0;
  EXPECT_TRUE(kept);
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(SoundManagerTest, AMissingClipIsReportedOnceAndRemembered) {
  int voiceCalls = 0, seCalls = 0;
  for (int i = 0; i < 3; ++i) {
    sm->PlaySE("se/none", [&] { ++seCalls; });
    // A voice that can't be loaded still calls back, so code waiting for it carries on. An effect
    // drops its callback. The six requests share one error entry because the failed path is
    // remembered.
    sm->PlayVoice("se/none", [&] { ++voiceCalls; });
  }
  EXPECT_EQ(logs.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(logs.Contains("se/none"));
  EXPECT_EQ(voiceCalls, 3);
  EXPECT_EQ(seCalls, 0);
  EXPECT_TRUE(sm->SeSources().empty());
  EXPECT_FALSE(sm->PlaySELoop("se/none"));
  // Music by a missing path: silent, the path kept.
  sm->PlayBGM("bgm/main");
  // Real music plays first, so the empty clip and the silent source show that the missing path
  // replaced it rather than being ignored.
  sm->PlayBGM("se/none");
  EXPECT_EQ(sm->BgmFilePath(), "se/none");
  EXPECT_FALSE(sm->BgmSource()->clip);
  EXPECT_FALSE(sm->BgmSource()->isPlaying());
}

TEST_F(SoundManagerTest, BackgroundPausesMusicAndResumesTwentyFramesLaterFadingInAsTSquared) {
  // No music yet: no pause handling at all.
  Application::SetPaused(true);
  EXPECT_FALSE(sm->IsPausing());
  Application::SetPaused(false);

  sm->PlayBGM("bgm/main");
  backend.StepFrames(60);
  float at = sm->BgmSource()->time();
  Application::SetPaused(true);
  EXPECT_TRUE(sm->IsPausing());
  EXPECT_FALSE(sm->BgmSource()->isPlaying());
  EXPECT_FLOAT_EQ(sm->BgmSource()->volume(), 0.0f);
  int voice = 0, se = 0;
  // While pausing, a voice reports completion at once and an effect is dropped without a callback.
  // The last line of the test confirms that the effect's callback did not come later either.
  sm->PlayVoice("se/pop", [&] { ++voice; });
  sm->PlaySE("se/pop", [&] { ++se; });
  EXPECT_EQ(voice, 1);
  EXPECT_TRUE(sm->SeSources().empty());
  backend.StepFrames(5);
  Application::SetPaused(false);
  // Counting starts when the program returns to the foreground, so the five frames stepped in the
  // background don't shorten the wait. Frames 1 to 19 still refuse effects and the 20th resumes
  // the music at its old position.
  for (int f = 1; f < 20; ++f) {
    backend.Step();
    EXPECT_TRUE(sm->IsPausing()) << f;
    sm->PlaySE("se/pop");
    EXPECT_TRUE(sm->SeSources().empty()) << f;
  }
  backend.Step();
  EXPECT_FALSE(sm->IsPausing());
  EXPECT_TRUE(sm->BgmSource()->isPlaying());
  EXPECT_NEAR(sm->BgmSource()->time(), at, 0.02f);
  // The fade: t² of the smoothed frame time over 1 s.
  std::vector<float> vols;
  // The volume is recorded before each step, so the index equals the frames elapsed since the
  // resume. Index 30 is t = 0.5, giving 0.25, and index 60 is t = 1, giving full volume.
  for (int f = 0; f < 61; ++f) {
    vols.push_back(sm->BgmSource()->volume());
    backend.Step();
  }
  EXPECT_NEAR(vols[0], 0.0f, 1e-6f);
  EXPECT_NEAR(vols[30], 0.25f, 0.01f);
  EXPECT_NEAR(vols[60], 1.0f, 1e-6f);
  EXPECT_EQ(se, 0);
}

TEST_F(SoundManagerTest, StopAllFadeFallsAsOneMinusTSquaredThenStopsEverything) {
  sm->PlayBGM("bgm/main");
  sm->PlaySELoop("se/long", 0.5f);
  sm->PlayVoice("se/long");
  backend.Step();
  sm->StopAllFade(2.0f);
  Ref<AudioSource> music = sm->BgmSource();
  Ref<AudioSource> loop = sm->SeLoops().begin()->second->audioSource;
  std::vector<std::pair<float, float>> v;
  for (int f = 0; f < 120; ++f) {
    backend.Step();
    // The loop's source may be destroyed when the fade ends, so its reference is tested before use
    // and -1 is recorded instead.
    v.emplace_back(music->volume(), loop ? loop->volume() : -1.0f);
  }
  // Index 59 is read after 60 steps, 1 s into a 2 s fade. The loop started at 0.5, so it stands at
  // 0.5 × 0.75 = 0.375.
  EXPECT_NEAR(v[59].first, 1.0f - 0.25f, 0.01f);  // t = 0.5
  EXPECT_NEAR(v[59].second, 0.5f * 0.75f, 0.01f);
  backend.StepFrames(2);
  EXPECT_EQ(sm->BgmFilePath(), "");
  EXPECT_FALSE(music->isPlaying());
  EXPECT_TRUE(sm->SeLoops().empty());
  EXPECT_TRUE(sm->VoiceSources().empty());
}

TEST_F(SoundManagerTest, ChangeFadeBgmSwitchesTracksAtTheMiddle) {
  sm->PlayBGM("bgm/main");
  sm->ChangeFadeBGM("bgm/main_b", 1.0f);
  // The new track's load starts at the call, while the old one fades out.
  EXPECT_EQ(AssetCatalogue::LoadCount("bgm/main_b"), 1);
  // The middle of a 1 s change is frame 30. The path is therefore read at frame 25, before the
  // switch, and at frame 35, after it.
  backend.StepFrames(25);
  EXPECT_EQ(sm->BgmFilePath(), "bgm/main");
  backend.StepFrames(10);
  EXPECT_EQ(sm->BgmFilePath(), "bgm/main_b");
  EXPECT_EQ(AssetCatalogue::LoadCount("bgm/main_b"), 1);  // only the manager's own load is left
  backend.StepFrames(40);
  EXPECT_NEAR(sm->BgmSource()->volume(), 1.0f, 1e-5f);
}

}  // namespace
}  // namespace tl
