/*
 * Drives the host bridge over a headless device: a class name gives a HostObject, and static
 * fields, static calls and instance calls lead on from it. The fixture builds a new device and
 * runtime for each test, so open references and recorded calls start afresh. The tests check that
 * a failed lookup names what was asked for, that handles give their references back, and that the
 * activity answers from the Screen state.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/host/HostBridge.h"
#include "platform/host/PhoneHost.h"
#include "platform/render/Screen.h"

namespace tl {
namespace {

class HostTest : public test::EngineFixture {
 protected:
  // The test keeps its own pointer to the device given to the runtime, so it can change the device
  // after the runtime exists, as SetSdkLevel does below.
  void SetUp() override {
    EngineFixture::SetUp();
    Screen::Reset();
    device = std::make_shared<HeadlessHostDevice>();
    runtime = PhoneHost::Make(device);
  }
  std::shared_ptr<HeadlessHostDevice> device;
  std::shared_ptr<HostRuntime> runtime;
};

TEST_F(HostTest, UnknownNamesAreErrorsNamingThemAndLeaveNoReference) {
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"class", [&] { runtime->FindClass("android.os.Nothing"); }, "android.os.Nothing"},
      {"static field", [&] { runtime->FindClass(PhoneHost::kEffectClass).GetStatic("EFFECT_NONE"); },
       "android.os.VibrationEffect.EFFECT_NONE"},
      {"method",
       [&] {
         HostObject player = runtime->FindClass(PhoneHost::kPlayerClass);
         player.GetStatic("currentActivity").AsObject("activity").Call("getDensity");
       },
       "tierlane.host.HostActivity.getDensity"},
      {"service",
       [&] {
         HostObject act =
             runtime->FindClass(PhoneHost::kPlayerClass).GetStatic("currentActivity").AsObject("a");
         act.Call("getSystemService", {"camera"});
       },
       "camera"},
      {"argument kind",
       [&] { runtime->FindClass(PhoneHost::kEffectClass).CallStatic("createPredefined", {"click"}); },
       "expected an int"},
  };
  // Several cases throw part way through a chain of handles. Unwinding destroys those handles
  // before the catch, so a count above zero means that one of them kept its reference.
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const HostError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
    EXPECT_EQ(runtime->openReferences(), 0u) << c.what;
  }
}

TEST_F(HostTest, CopiesTakeReferencesOfTheirOwnAndCallsAreRecorded) {
  {
    HostObject cls = runtime->FindClass(PhoneHost::kVersionClass);
    HostObject copy = cls;
    EXPECT_EQ(runtime->openReferences(), 2u);
    copy.Dispose();
    EXPECT_EQ(runtime->openReferences(), 1u);
    // Set after the class was looked up, yet 27 is read: the field is answered when asked for.
    device->SetSdkLevel(27);
    EXPECT_EQ(cls.GetStatic("SDK_INT").AsInt("SDK_INT"), 27);
    HostObject effect =
        runtime->FindClass(PhoneHost::kEffectClass).CallStatic("createOneShot", {std::int64_t{50}, -1}).AsObject("e");
    EXPECT_EQ(effect.Description(), "VibrationEffect.createOneShot(50, -1)");
  }
  // copy was disposed by hand and then destroyed with the block; its reference must be released
  // just once.
  EXPECT_EQ(runtime->openReferences(), 0u);
  ASSERT_GE(runtime->calls().size(), 2u);
  // Class lookups leave no entry, and a static field read is recorded like a call without
  // arguments.
  EXPECT_EQ(runtime->calls()[0].ToString(), "android.os.Build$VERSION.SDK_INT()");
  EXPECT_EQ(runtime->calls()[1].ToString(), "android.os.VibrationEffect.createOneShot(50, -1)");
}

TEST_F(HostTest, HeadlessActivityAnswersFromTheScreenAndSwapsSizesOnAForcedOrientation) {
  Screen::SetResolution(540, 960);
  Screen::SetDpi(320.0f);
  HostObject act = runtime->FindClass(PhoneHost::kPlayerClass).GetStatic("currentActivity").AsObject("a");
  EXPECT_FLOAT_EQ(act.Call("getWidthPixels").AsFloat("w"), 540.0f);
  // 960 pixels at 320 dpi make 480 points, a factor of 160 / 320.
  EXPECT_FLOAT_EQ(act.Call("getPointHeight").AsFloat("h"), 480.0f);
  act.Call("forceOrientationLandscape");
  EXPECT_FLOAT_EQ(act.Call("getWidthPixels").AsFloat("w"), 960.0f);
  EXPECT_FLOAT_EQ(act.Call("getHeightPixels").AsFloat("h"), 540.0f);
  act.Call("forceOrientationLandscape");  // already landscape: unchanged
  EXPECT_EQ(Screen::width(), 960);
  act.Call("forceOrientationPortrait");
  EXPECT_EQ(Screen::width(), 540);
  backend.StepFrames(6);  // 0.1 s of the engine's real clock
  // The 1 ms margin on either side of 100 allows for rounding in the six frame steps.
  std::int64_t ms = act.Call("elapsedRealtime").AsLong("t");
  EXPECT_GE(ms, 99);
  EXPECT_LE(ms, 101);
}

}  // namespace
}  // namespace tl
