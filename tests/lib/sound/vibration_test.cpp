/*
 * Checks how vibration requests reach the phone, from VibrationManager's on/off switch down to the
 * calls NativeUtils makes on the host. A headless device records each vibration as text and lets a
 * test choose the SDK level, the clock and similar values. The host runtime counts the references
 * it has handed out, so tests can require that a call releases what it took, even when it throws.
 * The switch is kept in PomeloStorageManager; resetting both the engine and the storage imitates a
 * restart.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "TempDataDir.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/host/HostBridge.h"
#include "platform/host/PhoneHost.h"
#include "platform/render/Screen.h"
#include "sound/NativeUtils.h"
#include "sound/VibrationManager.h"

namespace tl {
namespace {

class VibrationTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    PomeloStorageManager::Reset();
    device = std::make_shared<HeadlessHostDevice>();
    runtime = PhoneHost::Make(device);
    HostRuntime::Install(runtime);
  }
  void TearDown() override {
    HostRuntime::ResetCurrent();
    PomeloStorageManager::Reset();
    EngineFixture::TearDown();
  }
  Ref<VibrationManager> MakeManager() {
    return GameObject::Create("vib")->AddComponent<VibrationManager>();
  }
  // Text of the newest vibration, or an empty string if there was none, so a silent call shows up
  // as a mismatch rather than a crash.
  std::string Last() const {
    return device->recentVibrations().empty() ? "" : device->recentVibrations().back().ToString();
  }

  test::TempDataDir dir;
  std::shared_ptr<HeadlessHostDevice> device;
  std::shared_ptr<HostRuntime> runtime;
};

TEST_F(VibrationTest, EachStyleFollowsTheSdkLevel) {
  // One row per style with the expected request in each of three level ranges. DoubleWeak and
  // Triple have no predefined effect, so from level 29 they keep the timed one-shot.
  struct Row {
    VibrationType type;
    const char* below26;
    const char* from26;
    const char* from29;
  } rows[] = {
      {VibrationType::Once, "vibrate 20 ms", "one-shot 20 ms", "predefined EFFECT_CLICK"},
      {VibrationType::OnceStrong, "vibrate 50 ms", "one-shot 50 ms", "predefined EFFECT_HEAVY_CLICK"},
      {VibrationType::OnceWeak, "vibrate 10 ms", "one-shot 10 ms", "predefined EFFECT_TICK"},
      {VibrationType::DoubleStrong, "vibrate 80 ms", "one-shot 80 ms", "predefined EFFECT_DOUBLE_CLICK"},
      {VibrationType::DoubleWeak, "vibrate 100 ms", "one-shot 100 ms", "one-shot 100 ms"},
      {VibrationType::Triple, "vibrate 200 ms", "one-shot 200 ms", "one-shot 200 ms"},
  };
  for (const auto& r : rows) {
    // The levels lie on both sides of the two boundaries: 25 and 26 around the first, 28 and 29
    // around the second. The record is cleared for each, so the size check also catches a style
    // that vibrates twice.
    for (auto [level, want] : {std::pair{25, r.below26}, {26, r.from26}, {28, r.from26}, {29, r.from29}}) {
      device->SetSdkLevel(level);
      device->ClearVibrations();
      NativeUtils::PlayVibration(r.type);
      EXPECT_EQ(Last(), want) << "type " << static_cast<int>(r.type) << " level " << level;
      EXPECT_EQ(device->recentVibrations().size(), 1u);
      EXPECT_EQ(runtime->openReferences(), 0u);
    }
  }
  // A one-shot at the default amplitude.
  device->SetSdkLevel(28);
  NativeUtils::PlayVibrationOnceStrong();
  EXPECT_EQ(device->recentVibrations().back().amplitude, PhoneHost::DEFAULT_AMPLITUDE);
  device->ClearVibrations();
  // Neither None nor the value 7 reaches the device, and neither throws.
  NativeUtils::PlayVibration(VibrationType::None);
  NativeUtils::PlayVibration(static_cast<VibrationType>(7));
  EXPECT_TRUE(device->recentVibrations().empty());
}

TEST_F(VibrationTest, PredefinedEffectReadsTheLevelTwice) {
  device->SetSdkLevel(30);
  // Clearing the call record first leaves only the reads made by this one play.
  runtime->ClearCalls();
  NativeUtils::PlayVibrationOnce();
  int levelReads = 0;
  for (const auto& c : runtime->calls()) levelReads += c.member == "SDK_INT";
  EXPECT_EQ(levelReads, 2);
}

TEST_F(VibrationTest, AFailingHostStepReleasesEveryReferenceAndReachesTheCaller) {
  // A host without the effect class: the vibrator was already taken when the lookup fails.
  auto bare = std::make_shared<HostRuntime>();
  PhoneHost::Define(*bare, device);
  auto partial = std::make_shared<HostRuntime>();
  // Copies four of the five classes a play needs, by name, from a fully defined host. Only the
  // effect class is absent, so the failure comes after other references have been taken.
  for (const char* name : {PhoneHost::kPlayerClass, PhoneHost::kActivityClass,
                           PhoneHost::kVersionClass, PhoneHost::kVibratorClass})
    partial->DefineClass(name) = bare->DefineClass(name);
  partial->Attach("keep", device);
  HostRuntime::Install(partial);
  // The error reaches the caller unchanged, yet no reference stays open and nothing vibrates.
  EXPECT_THROW(NativeUtils::PlayVibrationOnce(), HostError);
  EXPECT_EQ(partial->openReferences(), 0u);
  EXPECT_TRUE(device->recentVibrations().empty());
}

TEST_F(VibrationTest, ActivityQueriesTruncateAndTheClockGivesWholeSeconds) {
  device->SetClock([] { return std::int64_t{1999}; });
  // 1999 ms are one whole second: the remainder is cut off, not rounded.
  EXPECT_EQ(NativeUtils::systemClockTime(), 1);
  device->SetSdkLevel(31);
  EXPECT_EQ(NativeUtils::getAndroidApiLevel(), 31);
  EXPECT_TRUE(logs.Contains("31"));
  Screen::SetSurfaceSize(541, 961);  // the display
  Screen::SetDpi(300.0f);
  // The width is in raw pixels, whereas the point height is scaled by 160 / dpi and cut to a whole
  // number.
  EXPECT_EQ(NativeUtils::getWidth(), 541);
  EXPECT_EQ(NativeUtils::getPointHeight(), 512);  // 961 × 160 / 300 = 512.5
  EXPECT_EQ(runtime->openReferences(), 0u);
}

TEST_F(VibrationTest, TheSwitchGatesEveryPlayAndOnlySaveEnableOutlivesARestart) {
  auto vm = MakeManager();
  EXPECT_TRUE(vm->IsEnable());
  // This overload changes the switch for the running manager only. SaveEnable also stores it, as
  // the second restart below shows.
  vm->IsEnable(false);
  vm->PlayVibrationTriple();
  EXPECT_TRUE(device->recentVibrations().empty());
  // A restart: the unsaved switch is gone.
  Engine::Reset();
  PomeloStorageManager::Reset();
  vm = MakeManager();
  EXPECT_TRUE(vm->IsEnable());
  vm->SaveEnable(false);
  // Calls each per-style method through a member pointer, so a method that skips the switch would
  // leave a vibration on the device.
  for (auto play : {&VibrationManager::PlayVibrationOnce, &VibrationManager::PlayVibrationOnceStrong,
                    &VibrationManager::PlayVibrationOnceWeak, &VibrationManager::PlayVibrationDoubleStrong,
                    &VibrationManager::PlayVibrationDoubleWeak, &VibrationManager::PlayVibrationTriple})
    ((*vm).*play)();
  vm->PlayVibration(VibrationType::Once);
  EXPECT_TRUE(device->recentVibrations().empty());
  Engine::Reset();
  PomeloStorageManager::Reset();
  vm = MakeManager();
  EXPECT_FALSE(vm->IsEnable());
  vm->SaveEnable(true);
  // The counterpart to the silent checks: the same call vibrates once the switch is on, so the
  // silence came from the switch.
  vm->PlayVibration(VibrationType::Once);
  EXPECT_EQ(device->recentVibrations().size(), 1u);
}

TEST_F(VibrationTest, AStoredSwitchOfTheWrongTypeGivesTheDefaultAndKeepsTheFileAside) {
  PomeloStorageManager::Save(PomeloStorageFilename::Settings_Data, "Vibration", std::string("yes"));
  // Drops the in-memory copy so that the manager has to read the string back from the file. The
  // value can't be used as a switch, so the default "on" applies, with a warning in the log.
  PomeloStorageManager::Reset();
  auto vm = MakeManager();
  EXPECT_TRUE(vm->IsEnable());
  EXPECT_EQ(logs.Count(LogLevel::Warning) > 0, true);
  bool kept = false;
  for (const auto& f : dir.Files()) kept |= f.rfind("Settings_Data.pomelo.damaged-", 0) == 0;
  EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace tl
