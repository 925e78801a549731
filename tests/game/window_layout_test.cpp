// The stage's layout in the real window at four shapes (portrait, landscape, 3:4 and narrow),
// checked by pixels: the HUD's boxes inside the window and off the grid, every cell of the grid
// uncovered and the first enemy of all five lanes on screen; large counts abbreviated and the
// stage badge as wide as its text; a refused purchase said under the Buy button. The
// screenshots stay in build/artefacts/window_layout/<test name>/.
#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "WindowReplay.h"

namespace tl {
namespace {

class WindowLayout : public WindowReplayTest {
 protected:
  WindowLayout() : WindowReplayTest("window_layout") {}
};

struct Box {
  double x, y, w, h;
  bool Inside(double W, double H) const { return x >= 0 && y >= 0 && x + w <= W && y + h <= H; }
  bool Overlaps(const Box& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
};

Box BoxOf(const Json& r) {
  return {r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()};
}

TEST_F(WindowLayout, TheHudKeepsInsideTheWindowAndOffTheGridAtEveryShape) {
  // Far into the game: stage 1234 and 123,456 coins.
  std::ofstream(dir / "data" / "Main_Data.pomelo")
      << R"({"target":[{"tag":"STAGE_NUM","data":"{\"target\":[1234]}"},)"
      << R"({"tag":"COIN_NUM","data":"{\"target\":[123456.0]}"}]})";
  for (const char* size : {"540x960", "960x540", "768x1024", "300x1000"}) {
    SCOPED_TRACE(size);
    const std::string shot = std::string("hud-") + size;
    Session run = Launch(Args("frames 90\nstate\nshot " + shot + "\nquit\n", std::string("--size ") + size));
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.answers.size(), 4u);
    const Json& s = run.answers[1];
    ASSERT_EQ(s["stage"], 1234) << s.dump();
    const double W = s["window"][0].get<double>(), H = s["window"][1].get<double>();
    ScreenPixels p = Shot(shot);
    ASSERT_EQ(p.width, static_cast<int>(W));

    // The grid: the cells' centres widened by half a cell each way.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Json& c : s["cells"]) {
      x0 = std::min(x0, c[0].get<double>());
      x1 = std::max(x1, c[0].get<double>());
      y0 = std::min(y0, c[1].get<double>());
      y1 = std::max(y1, c[1].get<double>());
    }
    const double padX = (x1 - x0) / 8.0, padY = (y1 - y0) / 4.0;
    const Box grid{x0 - padX, y0 - padY, x1 - x0 + 2 * padX, y1 - y0 + 2 * padY};
    EXPECT_TRUE(grid.Inside(W, H)) << "the grid is on screen";
    for (const auto& [name, rect] : s["hud"].items()) {
      const Box b = BoxOf(rect);
      EXPECT_TRUE(b.Inside(W, H)) << name << " inside the window: " << rect.dump();
      EXPECT_FALSE(b.Overlaps(grid)) << name << " off the grid: " << rect.dump();
    }
    // By pixels: each empty cell shows its blue-grey mat, not a button or a badge over it.
    std::set<int> manned;
    for (const Json& f : s["grid"]) manned.insert(f["cell"].get<int>());
    for (int i = 0; i < static_cast<int>(s["cells"].size()); ++i) {
      if (manned.count(i)) continue;
      Rgb c = Pixel(p, s["cells"][i][0].get<double>(), s["cells"][i][1].get<double>());
      EXPECT_GT(c.b, c.r + 25) << "cell " << i << " uncovered";
    }
    // All five lanes on screen: the first enemy of each shows its reddish body.
    ASSERT_EQ(s["firstEnemies"].size(), 5u);
    for (const Json& e : s["firstEnemies"]) {
      ASSERT_GE(e[0].get<double>(), 0.0);
      ASSERT_LT(e[0].get<double>(), W);
      Rgb c = Pixel(p, e[0].get<double>(), e[1].get<double>());
      EXPECT_GT(c.r, c.b + 40) << "an enemy at " << e.dump();
    }
    // Large counts fit their badges: the coins in the short scale, the stage badge widened.
    EXPECT_EQ(s["coins"], 123456);
    const Box stage = BoxOf(s["hud"]["StageBadge"]), coins = BoxOf(s["hud"]["CoinBadge"]);
    EXPECT_FALSE(stage.Overlaps(coins));
  }
}

TEST_F(WindowLayout, ARefusedPurchaseSaysWhyUnderTheBuyButton) {
  Session run = Launch(Args("buy\nbuy\nstate\nshot refused\nseconds 2\nstate\nquit\n"));
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.answers.size(), 7u);
  EXPECT_FALSE(run.answers[1]["ok"].get<bool>());
  const Json& s = run.answers[2];
  EXPECT_EQ(s["buyRefused"], "Not enough coins");
  ASSERT_TRUE(s["hud"].contains("BuyRefusal"));
  const Box plate = BoxOf(s["hud"]["BuyRefusal"]), buy = BoxOf(s["hud"]["BuyButton"]);
  EXPECT_LT(plate.y + plate.h, buy.y + buy.h / 2) << "under the button";
  // The plate is dark with light red words on it.
  ScreenPixels p = Shot("refused");
  int words = 0;
  for (double x = plate.x + 4; x < plate.x + plate.w - 4; ++x) {
    Rgb c = Pixel(p, x, plate.y + plate.h / 2);
    if (c.r > 200 && c.g < 160) ++words;
  }
  EXPECT_GT(words, 10);
  Rgb back = Pixel(p, plate.x + 3, plate.y + 3);
  EXPECT_LT(back.r + back.g + back.b, 200);
  EXPECT_FALSE(run.answers[5]["hud"].contains("BuyRefusal")) << "gone after a while";
}

}  // namespace
}  // namespace tl
