// The title screen in the real window (SDL's offscreen driver, a replayed script): reached by
// the back key from the stage, its mode choice remembered across starts, Play into the stage in
// the chosen mode. The screenshots stay in build/artefacts/window_title/<test name>/.
#include <string>

#include "WindowReplay.h"

namespace tl {
namespace {

class WindowTitle : public WindowReplayTest {
 protected:
  WindowTitle() : WindowReplayTest("window_title") {}
  // A point of a button's face left of its label.
  static Rgb Face(const ScreenPixels& p, const Json& centre, double left) {
    return Pixel(p, centre[0].get<double>() - left, centre[1].get<double>());
  }
};

TEST_F(WindowTitle, TheChosenModeIsShownRememberedAndPlayed) {
  Session run = Launch(Args("back\nseconds 1.5\nstate\nshot 01-title\ntitle gunner\nshot 02-gunner-chosen\n"
                            "title play\nstate\nquit\n"));
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.answers.size(), 9u);
  const Json& title = run.answers[2];
  ASSERT_EQ(title["scene"], "Title") << title.dump();
  EXPECT_EQ(title["mode"], "Warrior");
  EXPECT_EQ(title["stageText"], "A new game");
  EXPECT_EQ(run.answers[4]["mode"], "Gunner");
  EXPECT_TRUE(run.answers[6]["ok"].get<bool>());
  EXPECT_EQ(run.answers[7]["scene"], "Main");
  EXPECT_EQ(run.answers[7]["mode"], "Gunner");
  // By pixels: Play is green, the chosen mode's button wears its colour and the other is grey.
  ScreenPixels before = Shot("01-title"), after = Shot("02-gunner-chosen");
  const Json& at = title["buttons"];
  Rgb play = Face(before, at["play"], 130);
  EXPECT_GT(play.g, play.r + 60) << "Play is green";
  Rgb warrior = Face(before, at["warrior"], 85), gunnerGrey = Face(before, at["gunner"], 85);
  EXPECT_GT(warrior.r, warrior.b + 80) << "Warrior chosen: red";
  EXPECT_LT(std::abs(gunnerGrey.r - gunnerGrey.b), 30) << "Gunner not chosen: grey";
  Rgb gunner = Face(after, at["gunner"], 85);
  EXPECT_GT(gunner.b, gunner.r + 80) << "Gunner chosen: blue";

  // The next start remembers the choice and shows the stage reached.
  Session again = Launch(Args("state\nstart\nuntil won 120\nuntil result 10\nnext\nback\nseconds 1.5\n"
                              "state\nquit\n"));
  ASSERT_EQ(again.exitCode, 0);
  ASSERT_EQ(again.answers.size(), 9u);
  EXPECT_EQ(again.answers[0]["mode"], "Gunner");
  EXPECT_EQ(again.answers[7]["scene"], "Title");
  EXPECT_EQ(again.answers[7]["mode"], "Gunner");
  EXPECT_EQ(again.answers[7]["stageText"], "Stage 2 reached");
}

}  // namespace
}  // namespace tl
