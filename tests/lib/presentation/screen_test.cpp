// Screen geometry: narrow screens, the safe area and its insets, orientation settings and
// reshaping, the render scale across resizes, SafeArea and CanvasFitter.
#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/Screen.h"
#include "platform/ui/UI.h"
#include "presentation/CanvasFitter.h"
#include "presentation/SafeArea.h"
#include "presentation/ScreenExtensions.h"

namespace tl {
namespace {

// Has no behaviour of its own; it only provides the live component that `ChangeScreenRotateState`
// asks for.
struct Holder : MonoBehaviour {};

class ScreenTest : public test::EngineFixture {
 protected:
  // Screen and input are static and keep what an earlier test set, so both go back to their
  // defaults, which give a portrait screen of 540 by 960.
  void SetUp() override {
    EngineFixture::SetUp();
    Screen::Reset();
    Input::Reset();
  }
  void TearDown() override {
    Screen::Reset();
    EngineFixture::TearDown();
  }
};

TEST_F(ScreenTest, NarrowIsStrictlyBeyondSixteenByNine) {
  const struct {
    int w, h;
    // The limit is 16 / 9, about 1.778, for the longer side over the shorter. 1920 / 1080 is
    // exactly that and not narrow, while 1933 / 1080, about 1.790, is. Turning the screen changes
    // nothing.
    bool narrow;
  } cases[] = {{1080, 1920, false}, {1920, 1080, false}, {1080, 2340, true},
               {2340, 1080, true},  {540, 960, false},   {1125, 2436, true},
               {1000, 1000, false}, {1080, 1933, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(ScreenExtensions::IsNarrowScreen(c.w, c.h), c.narrow) << c.w << " x " << c.h;
    Screen::SetSurfaceSize(c.w, c.h);
    // The overload without arguments has to give the same answer from the current screen size.
    EXPECT_EQ(ScreenExtensions::IsNarrowScreen(), c.narrow);
  }
}

TEST_F(ScreenTest, SafeAreaInsetsOnTheReferenceHeight) {
  Screen::SetSurfaceSize(1136, 2272);
  // With no insets the safe area is the full screen, and that counts as having none.
  EXPECT_FALSE(ScreenExtensions::HasSafeArea());
  EXPECT_EQ(ScreenExtensions::GetSafeAreaTop(), 0);
  EXPECT_EQ(ScreenExtensions::GetSafeAreaBottom(), 0);
  // The order is left, top, right, bottom, and y counts from the bottom: 2272 - 172 - 100 leaves
  // 2000, starting at y = 100.
  Screen::SetSafeAreaInsets(0, 172, 0, 100);  // safe height 2000
  EXPECT_TRUE(ScreenExtensions::HasSafeArea());
  EXPECT_EQ(ScreenExtensions::GetSafeArea(), Rect(0, 100, 1136, 2000));
  // The inset is taken relative to the safe height, multiplied by 1136 and cut to a whole number:
  // 172 / 2000 * 1136 = 97.7 gives 97, and 100 / 2000 * 1136 = 56.8 gives 56.
  EXPECT_EQ(ScreenExtensions::GetSafeAreaTop(), static_cast<int>(172.0f / 2000.0f * 1136.0f));
  EXPECT_EQ(ScreenExtensions::GetSafeAreaBottom(), static_cast<int>(100.0f / 2000.0f * 1136.0f));
  // A half-scale render keeps the insets in proportion.
  Screen::SetResolution(568, 1136);
  EXPECT_EQ(Screen::safeArea(), Rect(0, 50, 568, 1000));
}

TEST_F(ScreenTest, InsetsThatLeaveNoAreaAreRefusedAndChangeNothing) {
  // A valid area other than the full screen, so a refused call that reset the insets would be
  // noticed below.
  Screen::SetSafeAreaInsets(0, 88, 0, 68);
  const Rect before = Screen::safeArea();
  const float nan = std::nanf("");
  // On 540 by 960, 500 + 460 uses up the whole height and 300 + 240 the whole width. The other two
  // are a negative inset and one that is not a number.
  const float bad[][4] = {{0, 500, 0, 460}, {300, 0, 240, 0}, {-1, 0, 0, 0}, {0, nan, 0, 0}};
  for (const auto& b : bad) {
    // Caught by hand and not with a macro, because the message has to be checked as well.
    try {
      Screen::SetSafeAreaInsets(b[0], b[1], b[2], b[3]);
      ADD_FAILURE() << "accepted " << b[0] << "," << b[1] << "," << b[2] << "," << b[3];
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("safe area"), std::string::npos);
    }
    // Checked after every refusal, since a call that stored some of the values before throwing
    // would spoil the next round.
    EXPECT_EQ(Screen::safeArea(), before);
  }
}

TEST_F(ScreenTest, RenderScaleFollowsTheSurface) {
  EXPECT_EQ(Screen::renderScale(), 1.0f);
  Screen::SetResolution(270, 480);
  // 270 of 540, so the scale is the rendered size over the surface size.
  EXPECT_EQ(Screen::renderScale(), 0.5f);
  Screen::SetSurfaceSize(600, 1000);  // the window was resized
  // The scale of 0.5 is kept and the size follows from it: 600 by 1000 becomes 300 by 500.
  EXPECT_EQ(Screen::width(), 300);
  EXPECT_EQ(Screen::height(), 500);
  EXPECT_EQ(Screen::surfaceWidth(), 600);
}

TEST_F(ScreenTest, ForcingAnOrientationReshapesAndTheShapeIsTheDeviceOrientation) {
  EXPECT_EQ(Input::deviceOrientation(), DeviceOrientation::Portrait);
  Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
  // No host is set yet, so the screen swaps its sides itself.
  EXPECT_EQ(Screen::width(), 960);
  EXPECT_EQ(Screen::height(), 540);
  EXPECT_EQ(Input::deviceOrientation(), DeviceOrientation::LandscapeLeft);
  Screen::SetOrientation(ScreenOrientation::AutoRotation);  // keeps the shape
  EXPECT_EQ(Screen::width(), 960);
  int reshaped = 0;
  // The host is given the wanted size in place of the screen changing it. The function refers to
  // locals of this test, so it has to be cleared before the test ends.
  Screen::SetHost({[&](int w, int h) {
    ++reshaped;
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
  }});
  Screen::SetOrientation(ScreenOrientation::Portrait);  // a window backend reshapes itself
  Screen::ClearHost();
  EXPECT_EQ(reshaped, 1);
  // Still landscape: with a host in charge the screen waits for the new surface size to be
  // reported, and this host only counts.
  EXPECT_EQ(Screen::width(), 960);
}

TEST_F(ScreenTest, RotateStatesAllowAndForce) {
  using S = ScreenRotateState;
  auto holder = GameObject::Create("holder")->AddComponent<Holder>();
  Screen::SetOrientation(ScreenOrientation::Portrait);
  // The screen is upright and that is no longer allowed, so a landscape orientation is forced for
  // this frame. With the next frame control goes back to auto-rotation, now limited to the allowed
  // directions.
  ScreenExtensions::ChangeScreenRotateState(holder, S::LandscapeOnly);
  EXPECT_FALSE(Screen::autorotateToPortrait());
  EXPECT_TRUE(Screen::autorotateToLandscapeRight());
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
  EXPECT_GT(Screen::width(), Screen::height());
  backend.Step();
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::AutoRotation);

  Screen::SetOrientation(ScreenOrientation::Portrait);  // fixed by other code
  // Free allows every direction and has no reason to force one, so the orientation fixed just
  // before must survive the next frame.
  ScreenExtensions::ChangeScreenRotateState(holder, S::Free);
  EXPECT_TRUE(Screen::autorotateToLandscapeLeft() && Screen::autorotateToPortraitUpsideDown());
  backend.Step();
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);

  // The shape already fits, so only the permissions change and no switch to auto-rotation follows.
  ScreenExtensions::ChangeScreenRotateState(holder, S::PortraitOnly);  // already portrait
  EXPECT_FALSE(Screen::autorotateToLandscapeLeft());
  backend.Step();
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
}

TEST_F(ScreenTest, SimpleOrientationFromTheReportOrTheShape) {
  using D = DeviceOrientation;
  using S = SimpleDeviceOrientation;
  EXPECT_EQ(ScreenExtensions::DeviceOrientationToSimpleDeviceOrientation(D::PortraitUpsideDown), S::Portrait);
  EXPECT_EQ(ScreenExtensions::DeviceOrientationToSimpleDeviceOrientation(D::LandscapeRight), S::Landscape);
  // Lying flat says nothing about upright or sideways, so the shape of the screen decides, here
  // 540 by 960.
  EXPECT_EQ(ScreenExtensions::DeviceOrientationToSimpleDeviceOrientation(D::FaceUp), S::Portrait);
  Screen::SetSurfaceSize(800, 800);
  // A square counts as landscape, because portrait needs a height greater than the width.
  EXPECT_EQ(ScreenExtensions::DeviceOrientationToSimpleDeviceOrientation(D::Unknown), S::Landscape);
}

TEST_F(ScreenTest, SafeAreaComponentAnchorsToTheSafeAreaOnce) {
  Screen::SetSafeAreaInsets(0, 88, 0, 68);
  auto canvas = UI::CreateCanvas("Canvas");
  auto rt = UI::CreateRect("Hud", canvas->transform());
  // The anchors start at the full range from 0 to 1, so the values checked below come from the
  // component.
  rt->StretchToParent();
  rt->gameObject()->AddComponent<SafeArea>();
  backend.Step();
  EXPECT_FLOAT_EQ(rt->anchorMin.y, 68.0f / 960.0f);
  // The top anchor is measured from the bottom: (960 - 88) / 960, while the lower one sits at 68 /
  // 960.
  EXPECT_FLOAT_EQ(rt->anchorMax.y, (960.0f - 88.0f) / 960.0f);
  EXPECT_FLOAT_EQ(rt->anchorMax.x, 1.0f);
  const Rect r = rt->screenRect();
  // The anchors have to work out to real pixels as well: from 68 up, 804 high.
  EXPECT_NEAR(r.y, 68.0f, 0.01f);
  EXPECT_NEAR(r.height, 960.0f - 88.0f - 68.0f, 0.01f);
  // The area becomes the full screen again, but the component reads it only once and the anchors
  // stay.
  Screen::ClearSafeArea();
  backend.Step();
  EXPECT_FLOAT_EQ(rt->anchorMin.y, 68.0f / 960.0f);  // not followed later
}

TEST_F(ScreenTest, CanvasFitterMatchesWidthOnNarrowScreensOnly) {
  for (bool narrow : {false, true}) {
    Screen::SetSurfaceSize(1080, narrow ? 2340 : 1920);
    // Starts with a match of 1, so the 0 expected on a narrow screen has to be set by the fitter.
    auto canvas = UI::CreateCanvas("Canvas", {1080, 1920}, 1.0f);
    auto scaler = canvas->gameObject()->GetComponent<CanvasScaler>();
    auto go = GameObject::Create("fitter");
    // Kept inactive until the scaler is assigned, because the fitter does its work on activation;
    // no frame is stepped before the check.
    go->SetActive(false);
    go->AddComponent<CanvasFitter>()->canvasScaler = scaler;
    go->SetActive(true);
    EXPECT_EQ(scaler->matchWidthOrHeight, narrow ? 0.0f : 1.0f);
  }
}

}  // namespace
}  // namespace tl
