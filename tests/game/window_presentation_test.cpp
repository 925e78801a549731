// The presentation in the real window (SDL's offscreen driver, a replayed script): the back
// key from the stage to the title screen and its quit question, a simulated notch, the fade into the next stage and a lowered render
// scale. The screenshots stay in build/artefacts/window_presentation/<test name>/.
#include <string>

#include "WindowReplay.h"

namespace tl {
namespace {

class WindowPresentation : public WindowReplayTest {
 protected:
  WindowPresentation() : WindowReplayTest("window_presentation") {}
};

// From the stage the back key goes to the title screen, where it asks before quitting.
TEST_F(WindowPresentation, BackGoesToTheTitleWhichAsksBeforeQuittingUnderANotch) {
  Session run = Launch(Args("state\nback\nseconds 1.5\nstate\nshot 01-title-notch\nback\nstate\n"
                            "shot 02-quit-question\nback\nstate\nquit\n",
                            "--safe-area 0,88,0,68"));
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.answers.size(), 11u);
  const Json& start = run.answers[0];
  EXPECT_EQ(start["scene"], "Main");
  EXPECT_EQ(start["presentation"]["safeArea"], Json::array({0, 68, 540, 804}));
  EXPECT_EQ(start["presentation"]["fade"], 0);
  const Json& title = run.answers[3];
  EXPECT_EQ(title["scene"], "Title");
  EXPECT_FALSE(title["presentation"]["quitAsked"].get<bool>());
  EXPECT_EQ(title["presentation"]["fade"], 0);
  EXPECT_TRUE(run.answers[6]["presentation"]["quitAsked"].get<bool>());
  EXPECT_EQ(run.answers[6]["presentation"]["backStack"], 1);
  EXPECT_FALSE(run.answers[9]["presentation"]["quitAsked"].get<bool>());
  EXPECT_EQ(run.answers[9]["scene"], "Title");
  // The question darkens the title: the same spot is darker with it than without.
  ScreenPixels plain = Shot("01-title-notch"), asked = Shot("02-quit-question");
  Rgb a = Pixel(plain, 40, 600), b = Pixel(asked, 40, 600);
  EXPECT_LT(b.r + b.g + b.b, a.r + a.g + a.b - 100);
  // A notch larger than the window is refused with a clear message.
  Session bad = Launch(Args("quit\n", "--safe-area 0,600,0,600"));
  EXPECT_NE(bad.exitCode, 0);
}

TEST_F(WindowPresentation, NextFadesThroughBlackAtALoweredRenderScale) {
  // A render scale of one half saved by an earlier run.
  std::ofstream(dir / "data" / "Settings_Data.pomelo")
      << R"({"target":[{"tag":"SavedRate","data":"{\"target\":[0.5]}"}]})";
  Session run = Launch(Args("state\nshot 01-half-scale\nbuy\ndrag 0 4\nstart\nuntil won 120\n"
                            "until result 10\nshot 02-result\nback\nframes 14\nstate\nshot 03-fading\n"
                            "frames 60\nstate\nquit\n"));
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.answers.size(), 15u);
  EXPECT_EQ(run.answers[0]["presentation"]["renderScale"], 0.5);
  ScreenPixels half = Shot("01-half-scale");
  EXPECT_EQ(half.width, 270);
  EXPECT_EQ(half.height, 480);
  const double fading = run.answers[10]["presentation"]["fade"].get<double>();
  EXPECT_GT(fading, 0.2);
  EXPECT_LT(fading, 1.0);
  EXPECT_EQ(run.answers[13]["stage"], 2);
  // Mid-fade the picture is darker than the result card before it.
  ScreenPixels result = Shot("02-result"), mid = Shot("03-fading");
  Rgb r = Pixel(result, 135, 240), m = Pixel(mid, 135, 240);
  EXPECT_LT(m.r + m.g + m.b, r.r + r.g + r.b);
}

}  // namespace
}  // namespace tl
