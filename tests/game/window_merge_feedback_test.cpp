// A held fighter in the real window (SDL's offscreen driver, a replayed script): over a fighter
// of its tier the cell under the pointer lights gold and the fighters it could merge with glow;
// over another tier the cell is red; letting go merges or is refused as the game's rules say.
// The screenshots stay in build/artefacts/window_merge_feedback/<test name>/.
#include <cstdlib>
#include <string>

#include "WindowReplay.h"

namespace tl {
namespace {

class WindowMergeFeedback : public WindowReplayTest {
 protected:
  WindowMergeFeedback() : WindowReplayTest("window_merge_feedback") {}

  // Pixels of a cell's highlight colour beside the fighter standing in it: a band across the
  // cell at its centre, leaving out the middle where the fighter is drawn.
  template <class Pred>
  static int CellCount(const ScreenPixels& p, const Json& cells, int cell, Pred pred) {
    const double cx = cells[cell][0].get<double>(), cy = cells[cell][1].get<double>();
    const int side = cell % 5 < 4 ? cell + 1 : cell - 1;
    const double w = std::abs(cells[side][0].get<double>() - cx);
    int n = 0;
    for (double dx = -0.45 * w; dx <= 0.45 * w; dx += 1.0)
      for (double dy = -0.12 * w; dy <= 0.12 * w; dy += 2.0)
        if (std::abs(dx) >= 0.36 * w && pred(Pixel(p, cx + dx, cy + dy))) ++n;
    return n;
  }
  // Pixels of the glow's colour in a box around a fighter's body.
  static int GlowCount(const ScreenPixels& p, const Json& at, double w) {
    const double x = at[0].get<double>(), y = at[1].get<double>();
    int n = 0;
    for (double dx = -0.45 * w; dx <= 0.45 * w; dx += 1.0)
      for (double dy = -0.6 * w; dy <= 0.8 * w; dy += 1.0)
        if (Pixel(p, x + dx, y + dy).Distance({255, 237, 115}) < 60) ++n;
    return n;
  }
  static bool Gold(Rgb c) { return c.r > 200 && c.g > 170 && c.b < 110; }
  static bool Red(Rgb c) { return c.r > 190 && c.g < 110 && c.b < 110; }
  static Json Fighter(const Json& state, int cell) {
    for (const Json& f : state["grid"])
      if (f["cell"] == cell) return f;
    return Json();
  }
};

TEST_F(WindowMergeFeedback, HeldOverItsTierGoldAndGlowOverAnotherRedThenMergeOrRefusal) {
  // Cell 0 holds a tier-1 fighter right before cell 5's tier 0; 2 and 7 are tier 0 as well, 4
  // another tier 1 off to the side.
  const std::string save = std::string(TL_BINARY_DIR) + "/tierlane save set --data-dir " + (dir / "data").string() +
                           " PLAYER_INFO '{\"infos\":[{\"posIndex\":0,\"tier\":1},{\"posIndex\":5,\"tier\":0},"
                           "{\"posIndex\":2,\"tier\":0},{\"posIndex\":7,\"tier\":0},{\"posIndex\":4,\"tier\":1}]}' >/dev/null";
  ASSERT_EQ(std::system(save.c_str()), 0);
  Session run = Launch(Args(
      "state\nshot 00-nothing-held\n"
      "hold 2 5\nframes 10\nstate\nshot 01-same-tier\nrelease\nframes 30\nstate\n"
      "hold 7 0\nframes 10\nstate\nshot 02-other-tier\nrelease\nframes 30\nstate\nquit\n"));
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.answers.size(), 17u);
  for (const Json& a : run.answers) ASSERT_NE(a.value("ok", true), false) << a.dump();
  const Json& before = run.answers[0];
  const Json& cells = before["cells"];
  const double w = std::abs(cells[1][0].get<double>() - cells[0][0].get<double>());
  ScreenPixels none = Shot("00-nothing-held"), same = Shot("01-same-tier"), other = Shot("02-other-tier");
  EXPECT_EQ(before["held"]["look"], "none");

  // Over the fighter behind the tier-1 one, of its own tier: a merge.
  const Json& held1 = run.answers[4];
  EXPECT_EQ(held1["held"]["cell"], 2);
  EXPECT_EQ(held1["held"]["target"], 5);
  EXPECT_EQ(held1["held"]["look"], "merge");
  EXPECT_GT(CellCount(same, cells, 5, Gold), 20) << "the target's cell is gold";
  EXPECT_LT(CellCount(none, cells, 5, Gold), 3);
  EXPECT_LT(CellCount(same, cells, 5, Red), 3);
  // The other fighter of the tier glows; the tier-1 one does not.
  EXPECT_GT(GlowCount(same, Fighter(before, 7)["screen"], w), 15) << "a partner glows";
  EXPECT_LT(GlowCount(none, Fighter(before, 7)["screen"], w), 3);
  EXPECT_LT(GlowCount(same, Fighter(before, 4)["screen"], w), 3) << "another tier does not glow";
  const Json& merged = run.answers[8];
  ASSERT_EQ(merged["grid"].size(), 4u) << merged.dump();
  EXPECT_EQ(Fighter(merged, 5)["tier"], 1) << "the release merged the two in cell 5";
  EXPECT_EQ(merged["held"]["look"], "none");

  // Over a fighter of another tier: refused, in red.
  const Json& held2 = run.answers[11];
  EXPECT_EQ(held2["held"]["cell"], 7);
  EXPECT_EQ(held2["held"]["target"], 0);
  EXPECT_EQ(held2["held"]["look"], "refused");
  EXPECT_GT(CellCount(other, cells, 0, Red), 20) << "the target's cell is red";
  EXPECT_LT(CellCount(none, cells, 0, Red), 3);
  EXPECT_LT(CellCount(other, cells, 0, Gold), 3);
  const Json& after = run.answers[15];
  EXPECT_EQ(after["grid"], merged["grid"]) << "the drop onto another tier changed nothing";
  EXPECT_EQ(after["held"]["look"], "none");
}

}  // namespace
}  // namespace tl
