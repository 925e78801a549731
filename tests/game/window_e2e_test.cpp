// The real tierlane binary in its window on SDL's offscreen driver, played by a replayed script
// through the window's mouse events: buy, merge, start, win stage 1, next, then a second launch
// that finds the progress kept. Screenshots of every step stay in the build directory.
#include <string>

#include "WindowReplay.h"

namespace tl {
namespace {

class WindowEndToEnd : public WindowReplayTest {
 protected:
  WindowEndToEnd() : WindowReplayTest("window_e2e") {}
};

TEST_F(WindowEndToEnd, BuyMergeStartWinNextAndTheProgressIsKept) {
  Session run = Launch(
      Args("state\nshot 01-start\nbuy\nstate\nshot 02-bought\ndrag 0 4\nstate\nshot 03-merged\n"
           "start\nseconds 1\nshot 04-running\nuntil won 120\nuntil result 10\nshot "
           "05-won\nnext\nstate\n"
           "shot 06-next\nquit\n"));
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.answers.size(), 18u);
  for (const Json& a : run.answers) {
    if (a.contains("ok")) {
      EXPECT_TRUE(a["ok"].get<bool>()) << a.dump();
    }
  }
  const Json& start = run.answers[0];
  const Json& bought = run.answers[3];
  const Json& merged = run.answers[6];
  const Json& next = run.answers[15];
  EXPECT_EQ(start["stage"], 1);
  EXPECT_EQ(start["grid"].size(), 1u);
  ASSERT_EQ(bought["grid"].size(), 2u);
  EXPECT_LT(bought["coins"].get<int>(), start["coins"].get<int>());
  ASSERT_EQ(merged["grid"].size(), 1u);
  EXPECT_EQ(merged["grid"][0]["tier"], 1);
  EXPECT_EQ(next["stage"], 2);
  EXPECT_EQ(next["phase"], "preparing");
  EXPECT_TRUE(next["panels"]["start"].get<bool>());

  // Every step left a full-size screenshot.
  for (const char* name :
       {"01-start", "02-bought", "03-merged", "04-running", "05-won", "06-next"}) {
    ScreenPixels p = Shot(name);
    EXPECT_EQ(p.width, 540) << name;
    EXPECT_EQ(p.height, 960) << name;
  }
  // The fighters are drawn where the camera puts them, and the merge changes the drawn tier.
  ScreenPixels before = Shot("02-bought"), after = Shot("03-merged"), running = Shot("04-running");
  const Json& cell4 = bought["grid"][0]["cell"] == 4 ? bought["grid"][0] : bought["grid"][1];
  double fx = cell4["screen"][0].get<double>(), fy = cell4["screen"][1].get<double>();
  Rgb groundNear = Pixel(before, fx, fy - 60);
  Rgb fighter = Pixel(before, fx, fy);
  EXPECT_GT(fighter.Distance(groundNear), 60);
  EXPECT_GT(Pixel(after, fx, fy).Distance(fighter), 8);
  // The start panel's buttons sit in the lowest fifth while preparing, and are gone in the run.
  Rgb panel = Pixel(before, 540 * 0.27 - 60, 960 * 0.15),
      runPanel = Pixel(running, 540 * 0.27 - 60, 960 * 0.15);
  EXPECT_GT(panel.r + panel.g + panel.b, 600);
  EXPECT_GT(panel.Distance(runPanel), 100);

  // A second launch with the same data directory finds stage 2 and the tier-1 fighter.
  Session again = Launch(Args("state\nquit\n"));
  ASSERT_EQ(again.exitCode, 0);
  ASSERT_EQ(again.answers.size(), 2u);
  EXPECT_EQ(again.answers[0]["stage"], 2);
  ASSERT_EQ(again.answers[0]["grid"].size(), 1u);
  EXPECT_EQ(again.answers[0]["grid"][0]["tier"], 1);
}

TEST_F(WindowEndToEnd, HeadlessModeStillAnswersWhereADisplayIsSet) {
  std::ofstream(dir / "h.txt") << "state\nquit\n";
  Session run = Launch("--headless --data-dir " + (dir / "data").string() + " --script " +
                       (dir / "h.txt").string());
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.answers.size(), 2u);
  EXPECT_TRUE(run.answers[0].contains("purchases"));  // the headless driver's own state
}

TEST_F(WindowEndToEnd, BadOptionsAndMissingScriptsAreRefused) {
  EXPECT_EQ(Launch("--window --mode knight").exitCode, 2);
  EXPECT_EQ(Launch("--window --size 10x10").exitCode, 2);
  EXPECT_EQ(Launch("--replay " + (dir / "missing.txt").string()).exitCode, 2);
}

// No display to open a window on: one message that names what failed and the way out, code 2.
TEST_F(WindowEndToEnd, AWindowThatCannotOpenSaysSoAndExitsWithCode2) {
  std::string cmd = "SDL_VIDEODRIVER=x11 DISPLAY=:4321 SDL_AUDIODRIVER=dummy " +
                    std::string(TL_BINARY_DIR) + "/tierlane --window --data-dir " +
                    (dir / "data").string() + " </dev/null 2>&1";
  FILE* out = popen(cmd.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  int status = pclose(out);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2) << text;
  EXPECT_NE(text.find("cannot draw in a window"), std::string::npos) << text;
  EXPECT_NE(text.find("X display \":4321\""), std::string::npos) << text;
  EXPECT_NE(text.find("--headless"), std::string::npos) << text;
}

}  // namespace
}  // namespace tl
