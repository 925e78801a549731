// Following the device's orientation: the judgement table, events, narrow-screen viewports and
// the host's forced orientation; the notched-phone query.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/host/PhoneHost.h"
#include "platform/input/Input.h"
#include "platform/render/Screen.h"
#include "platform/ui/UI.h"
#include "presentation/DeviceOrientationChecker.h"
#include "presentation/ScreenExtensions.h"

namespace tl {
namespace {

using O = DeviceOrientation;

// The fixture installs a headless host whose device counts forced orientations, and it records the
// checker's events as text. Screen and input start from their reset state.
class OrientationTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Screen::Reset();
    Input::Reset();
    device = std::make_shared<HeadlessHostDevice>();
    HostRuntime::Install(PhoneHost::Make(device));
  }
  // The engine is torn down while the test's host is still installed. Screen and Input hold static
  // state, which would otherwise leak into the next test.
  void TearDown() override {
    EngineFixture::TearDown();
    HostRuntime::ResetCurrent();
    Screen::Reset();
    Input::Reset();
  }
  // The listeners are added before the first step, early enough to catch the events raised at the
  // start. "any" carries the enum's integer, such as 1 for Portrait and 4 for LandscapeRight.
  Ref<DeviceOrientationChecker> Make() {
    auto go = GameObject::Create("Orientation");
    auto c = go->AddComponent<DeviceOrientationChecker>();
    c->onChangeDeviceOrientation.AddListener([this](O o) { events.push_back("any " + std::to_string(int(o))); });
    c->onChangeToDeviceOrientationPortrait.AddListener([this](O) { events.push_back("portrait"); });
    c->onChangeToDeviceOrientationLandscape.AddListener([this](O) { events.push_back("landscape"); });
    return c;
  }
  std::shared_ptr<HeadlessHostDevice> device;
  std::vector<std::string> events;
};

// The screen's shape overrules a report that contradicts it: Portrait on 960 x 540 becomes
// LandscapeLeft. A report that fits the shape keeps its variant, upside down or right-hand.
TEST_F(OrientationTest, JudgementTable) {
  auto c = Make();
  const struct {
    O reported;
    int w, h;
    O judged;
  } cases[] = {
      {O::Portrait, 540, 960, O::Portrait},        {O::Portrait, 960, 540, O::LandscapeLeft},
      {O::LandscapeLeft, 540, 960, O::Portrait},   {O::PortraitUpsideDown, 540, 960, O::PortraitUpsideDown},
      {O::PortraitUpsideDown, 960, 540, O::LandscapeLeft}, {O::LandscapeRight, 960, 540, O::LandscapeRight},
      {O::LandscapeRight, 540, 960, O::Portrait},  {O::FaceUp, 800, 800, O::LandscapeLeft},
      {static_cast<O>(9), 540, 960, static_cast<O>(9)},
  };
  // A square of 800 x 800 counts as landscape, and the value 9, outside the enum, comes back
  // unchanged.
  for (const auto& k : cases)
    EXPECT_EQ(c->Judge(k.reported, k.w, k.h), k.judged) << int(k.reported) << " " << k.w << "x" << k.h;
  // Face up or down keeps the last judgement on an unchanged screen, not after a resize.
  c->deviceOrientation = O::PortraitUpsideDown;
  // The stored size is what "unchanged" is measured against. A width of 540 matches it, so the
  // stored judgement stands; 600 does not, and 600 < 960 gives Portrait.
  c->screenWidth = 540;
  c->screenHeight = 960;
  EXPECT_EQ(c->Judge(O::FaceDown, 540, 960), O::PortraitUpsideDown);
  EXPECT_EQ(c->Judge(O::FaceDown, 600, 960), O::Portrait);
}

TEST_F(OrientationTest, EventsAtStartAndOnChangesOnly) {
  auto c = Make();
  backend.Step();
  EXPECT_EQ(events, (std::vector<std::string>{"any 1", "portrait"}));
  EXPECT_EQ(c->DeviceOrientation(), O::Portrait);
  backend.StepFrames(3);
  EXPECT_EQ(events.size(), 2u);
  // Orientation and size change before the same step, so they are judged together and raise one
  // pair of events.
  Input::SetDeviceOrientation(O::LandscapeRight);
  Screen::SetSurfaceSize(960, 540);
  backend.Step();
  EXPECT_EQ(events, (std::vector<std::string>{"any 1", "portrait", "any 4", "landscape"}));
  Screen::SetSurfaceSize(1000, 540);  // a resize alone raises them again
  backend.Step();
  EXPECT_EQ(events.size(), 6u);
  EXPECT_EQ(device->orientationForcings, 0);
}

TEST_F(OrientationTest, NarrowScreensReshapeViewportsAndScalersFromTheStart) {
  Screen::SetSurfaceSize(1080, 2340);
  auto cam = GameObject::Create("cam")->AddComponent<Camera>();
  auto a = UI::CreateCanvas("a")->gameObject()->GetComponent<CanvasScaler>();
  auto b = UI::CreateCanvas("b")->gameObject()->GetComponent<CanvasScaler>();
  auto go = GameObject::Create("Orientation");
  // The object is off while the arrays are filled, so the checker finds them complete when it is
  // activated.
  go->SetActive(false);
  auto c = go->AddComponent<DeviceOrientationChecker>();
  c->cameraArray = {cam};
  c->canvasScalerArray = {a, b};
  go->SetActive(true);
  backend.Step();
  EXPECT_FLOAT_EQ(a->matchWidthOrHeight, 0.8214286f);
  // The two scalers end with different values although both are in the array.
  EXPECT_FLOAT_EQ(b->matchWidthOrHeight, 0.0f);
  EXPECT_FLOAT_EQ(cam->rect.y, 34.0f / 812.0f);
  // The strip starts at 34 and is 734 high, so it ends at 768 and leaves 44 of 812 free at the
  // top.
  EXPECT_FLOAT_EQ(cam->rect.height, 734.0f / 812.0f);
  Screen::SetSurfaceSize(2340, 1080);
  backend.Step();
  EXPECT_FLOAT_EQ(cam->rect.x, 64.0f / 812.0f);
  // In landscape the cut is on the other axis and even: 64 at the left, 684 shown and 64 at the
  // right.
  EXPECT_FLOAT_EQ(cam->rect.width, 684.0f / 812.0f);
}

TEST_F(OrientationTest, ADisagreeingNativeDisplayIsForced) {
  auto c = Make();
  backend.Step();
  // The drawing resolution turns landscape while the display stays portrait: the host is told
  // to hold the display's own orientation.
  Screen::SetResolution(960, 540);
  backend.Step();  // the change itself is reported first
  EXPECT_EQ(c->DeviceOrientation(), O::LandscapeLeft);
  // The forcing comes one frame after the change was reported, hence the second step.
  backend.Step();
  EXPECT_EQ(device->orientationForcings, 1);
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
  Screen::SetOrientation(ScreenOrientation::LandscapeLeft);  // display and screen agree again
  backend.StepFrames(2);
  // The count stays at 1, so the checker does not repeat the forcing once both sides agree.
  EXPECT_EQ(device->orientationForcings, 1);
}

// The match is on the exact pair of sizes in either order: 2436 x 1125 counts, while 1125 x 2437
// is one pixel off and does not.
TEST_F(OrientationTest, NotchedPhonesByTheirNativeSize) {
  for (auto [w, h, notched] : {std::tuple{1125, 2436, true}, {2436, 1125, true}, {828, 1792, true},
                                {1242, 2688, true}, {1080, 1920, false}, {1125, 2437, false}}) {
    Screen::SetSurfaceSize(w, h);
    EXPECT_EQ(ScreenExtensions::IsiPhoneX(), notched) << w << " x " << h;
  }
}

}  // namespace
}  // namespace tl
