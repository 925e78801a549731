// What the window tells a new player, checked by pixels in the real window (SDL's offscreen
// driver, replayed scripts): the lanes' strength hints in green and red, the defeat card and the
// tip kept after the retry. The screenshots stay in build/artefacts/window_readable/<test name>/.
#include <fstream>
#include <sstream>
#include <string>

#include "WindowReplay.h"

namespace tl {
namespace {

class WindowReadable : public WindowReplayTest {
 protected:
  WindowReadable() : WindowReplayTest("window_readable") {}

  // The shipped scene data with the first enemy tier at `hp` HP, as a file of the test.
  std::string SceneWithFirstEnemyHp(int hp) {
    std::ifstream in(std::string(TL_SOURCE_DIR) + "/data/scenes/Main.json");
    std::stringstream ss;
    ss << in.rdbuf();
    Json doc = Json::parse(ss.str());
    doc["StageManager"]["WARRIOR_ENEMY_PARAMS"][0]["hp"] = hp;
    const std::string path = (dir / "scene.json").string();
    std::ofstream(path) << doc.dump();
    return path;
  }

  // Pixels in a box around a point that are plainly green, and plainly red.
  static std::pair<int, int> GreenAndRed(const ScreenPixels& p, const Json& at, int halfW, int halfH) {
    int green = 0, red = 0;
    const int cx = at[0].get<int>(), cy = at[1].get<int>();
    for (int y = cy - halfH; y <= cy + halfH; ++y)
      for (int x = cx - halfW; x <= cx + halfW; ++x) {
        if (x < 0 || y < 0 || x >= p.width || y >= p.height) continue;
        Rgb c = Pixel(p, x, y);
        // Brighter and purer than the road's and the ground's greens.
        if (c.g > 200 && c.g > c.r + 90 && c.g > c.b + 90) ++green;
        if (c.r > 200 && c.r > c.g + 90 && c.r > c.b + 90) ++red;
      }
    return {green, red};
  }
};

// A lone tier-0 fighter (25 against 45 HP) is red; two merged into one tier-1 fighter (100) green.
TEST_F(WindowReadable, LaneHintsAreRedUntilTheLaneCanWinThenGreen) {
  const std::string scene = "--scene " + SceneWithFirstEnemyHp(45);
  Session first = Launch(Args("buy\nstate\nquit\n", scene));
  ASSERT_EQ(first.exitCode, 0);
  ASSERT_EQ(first.answers.size(), 3u);
  const Json& grid = first.answers[1]["grid"];
  ASSERT_EQ(grid.size(), 2u);
  const int a = grid[0]["cell"], b = grid[1]["cell"];

  Session run = Launch(Args("state\nshot 01-two-lone-fighters\ndrag " + std::to_string(a) + " " +
                                std::to_string(b) + "\nframes 20\nstate\nshot 02-merged\nquit\n",
                            scene));
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.answers.size(), 7u);
  const Json& before = run.answers[0]["hints"];
  const Json& after = run.answers[4]["hints"];
  ASSERT_EQ(before.size(), 5u);
  ScreenPixels p1 = Shot("01-two-lone-fighters"), p2 = Shot("02-merged");
  for (int lane = 0; lane < 5; ++lane) {
    SCOPED_TRACE("lane " + std::to_string(lane));
    const bool manned = !before[lane]["text"].get<std::string>().empty();
    auto [green, red] = GreenAndRed(p1, before[lane]["screen"], 40, 30);
    if (manned) {
      EXPECT_FALSE(before[lane]["canWin"].get<bool>());
      EXPECT_GT(red, 20);
      EXPECT_LT(green, 5);
    } else {
      EXPECT_LT(red + green, 5) << "no hint where no fighter stands";
    }
  }
  const int lane = b % 5;
  EXPECT_TRUE(after[lane]["canWin"].get<bool>()) << after.dump();
  EXPECT_EQ(after[lane]["strength"], 100);
  EXPECT_EQ(after[lane]["threat"], 45);
  auto [green, red] = GreenAndRed(p2, after[lane]["screen"], 40, 30);
  EXPECT_GT(green, 20);
  EXPECT_LT(red, 5);
}

TEST_F(WindowReadable, ALostRunShowsTheDefeatCardAndKeepsItsTip) {
  Session run = Launch(Args("start\nuntil lost 60\nframes 20\nstate\nshot 01-defeated\nuntil preparing 5\n"
                            "frames 30\nstate\nshot 02-tip\nquit\n",
                            "--scene " + SceneWithFirstEnemyHp(1000)));
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.answers.size(), 10u);
  const Json& lost = run.answers[3];
  EXPECT_TRUE(lost["report"]["defeat"].get<bool>());
  EXPECT_NE(lost["report"]["tip"].get<std::string>().find("one lane"), std::string::npos);
  EXPECT_TRUE(run.answers[7]["report"]["banner"].get<bool>());
  EXPECT_FALSE(run.answers[7]["report"]["defeat"].get<bool>());
  // The card: cream in the middle of the darkened stage with its red headline above the tip.
  ScreenPixels card = Shot("01-defeated");
  Rgb middle = Pixel(card, 75, 528);
  EXPECT_GT(middle.r + middle.g + middle.b, 700) << "the card is light";
  Rgb edge = Pixel(card, 10, 300);
  EXPECT_LT(edge.r + edge.g + edge.b, 350) << "the stage behind is dimmed";
  int redHeadline = 0;
  for (int x = 120; x < 420; ++x) {
    Rgb c = Pixel(card, x, 960 - 325);
    if (c.r > 180 && c.g < 90) ++redHeadline;
  }
  EXPECT_GT(redHeadline, 20) << "\"Defeated\" in red";
  // After the retry the tip stands at the top, above the road, not over the grid.
  ScreenPixels tip = Shot("02-tip");
  Rgb banner = Pixel(tip, 60, 960 - 110);
  EXPECT_GT(banner.r + banner.g + banner.b, 650) << "the tip's banner";
  Rgb grid = Pixel(tip, 100, 960 - 600);
  EXPECT_LT(grid.r + grid.g + grid.b, 650) << "the grid stays clear";
}

}  // namespace
}  // namespace tl
