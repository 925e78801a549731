// The game's own effects in the real window (SDL's offscreen driver, a replayed script), checked
// by pixels: the merge pop where two fighters merge, the shots' glowing trails, and the coins and
// hit flashes where the shots defeat the enemies. Each effect's colours must show where `state`
// says the effect is, and not in the frame before it. The screenshots stay in
// build/artefacts/window_game_effects/<test name>/.
#include <cstdlib>
#include <functional>
#include <string>

#include "WindowReplay.h"

namespace tl {
namespace {

class WindowGameEffects : public WindowReplayTest {
 protected:
  WindowGameEffects() : WindowReplayTest("window_game_effects") {}

  void SaveGrid(const std::string& infos) {
    const std::string cmd = std::string(TL_BINARY_DIR) + "/tierlane save set --data-dir " +
                            (dir / "data").string() + " PLAYER_INFO '{\"infos\":[" + infos + "]}' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  // Pixels matching `pred` in the box of half size `half` around screen point `at`, and the
  // box's size.
  static int Count(const ScreenPixels& p, const Json& at, int halfX, int y0, int y1,
                   const std::function<bool(Rgb)>& pred) {
    const int x = static_cast<int>(at[0].get<double>()), y = static_cast<int>(at[1].get<double>());
    int n = 0;
    for (int dy = y0; dy <= y1; ++dy)
      for (int dx = -halfX; dx <= halfX; ++dx)
        if (pred(Pixel(p, x + dx, y + dy))) ++n;
    return n;
  }
  static Json Effects(const Json& state, const std::string& name) {
    Json out = Json::array();
    for (const Json& e : state["effects"])
      if (e["name"] == name && e["particles"].get<int>() > 0) out.push_back(e);
    return out;
  }
};

bool WhiteHot(Rgb c) { return c.r >= 245 && c.g >= 245 && c.b >= 245; }

TEST_F(WindowGameEffects, TheMergePopFlashesWhereTheFightersMerge) {
  SaveGrid("{\"posIndex\":2,\"tier\":0},{\"posIndex\":7,\"tier\":0},{\"posIndex\":4,\"tier\":0}");
  Session run = Launch(Args("state\nshot 00-before\nhold 2 7\nframes 10\nrelease\nframes 3\n"
                            "state\nshot 01-pop\nquit\n"));
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.answers.size(), 9u);
  const Json& before = run.answers[0];
  const Json& after = run.answers[6];
  EXPECT_TRUE(Effects(before, "MergeFx").empty());
  const Json pops = Effects(after, "MergeFx");
  ASSERT_EQ(pops.size(), 1u) << after["effects"].dump();
  ScreenPixels b = Shot("00-before"), p = Shot("01-pop");
  ASSERT_GT(p.width, 0);
  // The flash and sparks add up to white over the cell, below the fighter's level label (white
  // too, and counted in both frames).
  const Json& at = pops[0]["screen"];
  const int popped = Count(p, at, 60, -70, 14, WhiteHot), plain = Count(b, at, 60, -70, 14, WhiteHot);
  EXPECT_GT(popped, 1000) << "before: " << plain;
  EXPECT_GT(popped, 3 * plain);
  // Far from the merge (the fighter in cell 4) nothing changed.
  Json other;
  for (const Json& f : before["grid"])
    if (f["cell"] == 4) other = f["screen"];
  ASSERT_FALSE(other.is_null());
  EXPECT_LE(Count(p, other, 30, -40, 10, WhiteHot), Count(b, other, 30, -40, 10, WhiteHot) + 20);
}

TEST_F(WindowGameEffects, ShotsTrailGlowAndDefeatedEnemiesSpillCoins) {
  // Five tier-2 gunners, one a lane: each first shot defeats its lane's front enemy.
  std::string infos;
  for (int cell = 0; cell < 5; ++cell)
    infos += (cell ? "," : "") + std::string("{\"posIndex\":") + std::to_string(cell) + ",\"tier\":2}";
  SaveGrid(infos);
  // Frozen while the first shots fly, and again just after they hit.
  Session run = Launch(Args(
      "frames 30\nstate\nshot 00-before\nstart\nseconds 1.75\ntimescale 0\nframes 1\nstate\n"
      "shot 01-shots\ntimescale 1\nseconds 0.25\ntimescale 0\nframes 1\nstate\nshot 02-hits\nquit\n",
      "--mode gunner"));
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.answers.size(), 16u);
  for (const Json& a : run.answers) ASSERT_NE(a.value("ok", true), false) << a.dump();
  const Json& before = run.answers[1];
  const Json& shots = run.answers[7];
  const Json& hits = run.answers[13];
  ASSERT_EQ(before["phase"], "preparing");
  ASSERT_EQ(shots["phase"], "running");
  ScreenPixels b = Shot("00-before"), s = Shot("01-shots"), h = Shot("02-hits");
  ASSERT_GT(h.width, 0);

  // The trails: warm light added onto the lane, from behind the bullet back to the line's end.
  auto warm = [](Rgb c) { return c.r >= 200 && c.g >= 200 && c.b <= 200; };
  ASSERT_EQ(shots["trails"].size(), 5u) << shots["trails"].dump();
  for (const Json& t : shots["trails"]) {
    const double hx = t["head"][0].get<double>(), hy = t["head"][1].get<double>();
    const double tx = t["tail"][0].get<double>(), ty = t["tail"][1].get<double>();
    ASSERT_GT(hy - ty, 15) << "the trail runs back from the bullet";
    int lit = 0, litBefore = 0, points = 0;
    for (double k = 0.4; k <= 0.8; k += 0.05, ++points) {
      lit += warm(Pixel(s, hx + (tx - hx) * k, hy + (ty - hy) * k));
      litBefore += warm(Pixel(b, hx + (tx - hx) * k, hy + (ty - hy) * k));
    }
    EXPECT_GE(lit, points - 1) << t.dump();
    EXPECT_EQ(litBefore, 0) << t.dump();
  }

  // Where the shots hit: coins of their gold and the hit's orange flash.
  struct Look {
    const char* effect;
    std::function<bool(Rgb)> colour;
    int atLeast;
  } looks[] = {
      {"CoinFx", [](Rgb c) { return c.Distance({255, 209, 51}) <= 40; }, 20},
      {"ShotHitFx_T2", [](Rgb c) { return c.r >= 200 && c.g >= 130 && c.g <= 200 && c.b <= 150; }, 20},
  };
  for (const Look& l : looks) {
    const Json found = Effects(hits, l.effect);
    EXPECT_EQ(found.size(), 5u) << l.effect << ": " << hits["effects"].dump();
    EXPECT_TRUE(Effects(before, l.effect).empty()) << l.effect;
    for (const Json& e : found) {
      EXPECT_GE(Count(h, e["screen"], 12, -12, 12, l.colour), l.atLeast) << l.effect << " " << e.dump();
      EXPECT_LE(Count(b, e["screen"], 12, -12, 12, l.colour), 2) << l.effect << " before, " << e.dump();
    }
  }
}

}  // namespace
}  // namespace tl
