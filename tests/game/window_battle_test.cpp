// A stage-10 battle in the real window with every lane manned, checked by pixels: each world label
// (enemies' HP, lane hints, fighters' levels, floating damage numbers) shows its ink on screen, and
// no two labels run together. The screenshots stay in build/artefacts/window_battle/<test name>/.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "WindowReplay.h"

namespace tl {
namespace {

class WindowBattle : public WindowReplayTest {
 protected:
  WindowBattle() : WindowReplayTest("window_battle") {}

  // Stage 10 with a full grid of the given tiers (cell i holds tiers[i]).
  void SaveStage10(const std::vector<int>& tiers) {
    std::string infos;
    for (std::size_t i = 0; i < tiers.size(); ++i)
      infos += (i ? "," : "") + std::string("{\\\"posIndex\\\":") + std::to_string(i) +
               ",\\\"tier\\\":" + std::to_string(tiers[i]) + "}";
    std::ofstream(dir / "data" / "Main_Data.pomelo")
        << R"({"target":[{"tag":"STAGE_NUM","data":"{\"target\":[10]}"},)"
        << R"({"tag":"PLAYER_INFO","data":"{\"target\":[{\"infos\":[)" << infos << R"(]}]}"}]})";
  }
};

// A world label as `state` reports it, and the columns its ink covers on screen.
struct Label {
  std::string text, owner;
  double x = 0, y = 0, lineHeight = 0;
  int lines = 1;
  Rgb color{};
  bool opaque = false;
  bool found = false;
  int left = 0, right = -1, inkPixels = 0;
  double Top() const { return y + 0.5 * lines * lineHeight; }
  double Bottom() const { return y - 0.5 * lines * lineHeight; }
};

std::vector<Label> Labels(const Json& state) {
  std::vector<Label> out;
  for (const Json& j : state["labels"]) {
    Label l;
    l.text = j["text"].get<std::string>();
    l.owner = j["owner"].get<std::string>();
    l.x = j["screen"][0].get<double>();
    l.y = j["screen"][1].get<double>();
    l.lineHeight = j["lineHeight"].get<double>();
    l.lines = 1 + static_cast<int>(std::count(l.text.begin(), l.text.end(), '\n'));
    const Json& c = j["color"];
    l.color = {static_cast<int>(c[0].get<double>() * 255 + 0.5),
               static_cast<int>(c[1].get<double>() * 255 + 0.5),
               static_cast<int>(c[2].get<double>() * 255 + 0.5)};
    l.opaque = c[3].get<double>() > 0.99;
    out.push_back(l);
  }
  return out;
}

// Finds each opaque label's ink: the pixels of any label's fill colour in its rows, grown from
// its point sideways across gaps narrower than a third of its line height (the gaps between
// the glyphs of one label). Labels that run together grow into each other.
void FindInk(const ScreenPixels& p, std::vector<Label>& labels) {
  std::vector<Rgb> inks;
  for (const Label& l : labels) inks.push_back(l.color);
  auto ink = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return false;
    const Rgb c = Pixel(p, x, y);
    return std::any_of(inks.begin(), inks.end(), [&](Rgb k) { return c.Distance(k) <= 45; });
  };
  for (Label& l : labels) {
    if (!l.opaque) continue;
    // The glyphs' rows: a line's digits fill about the middle two thirds of its height.
    const int y0 = static_cast<int>(l.Bottom() + 0.15 * l.lineHeight);
    const int y1 = static_cast<int>(l.Top() - 0.15 * l.lineHeight);
    auto column = [&](int x) {
      int n = 0;
      for (int y = y0; y <= y1; ++y) n += ink(x, y);
      return n;
    };
    const int gap = std::max(3, static_cast<int>(l.lineHeight / 3));
    const int cx = static_cast<int>(l.x);
    int seed = -1;
    for (int d = 0; d <= static_cast<int>(0.6 * l.lineHeight) && seed < 0; ++d) {
      if (column(cx - d)) seed = cx - d;
      else if (column(cx + d)) seed = cx + d;
    }
    if (seed < 0) continue;
    l.found = true;
    l.left = l.right = seed;
    for (int x = seed + 1; x - l.right <= gap && x < p.width; ++x)
      if (column(x)) l.right = x;
    for (int x = seed - 1; l.left - x <= gap && x >= 0; --x)
      if (column(x)) l.left = x;
    for (int x = l.left; x <= l.right; ++x) l.inkPixels += column(x);
  }
}

// Every opaque label shows; any two whose rows overlap keep apart on screen.
void ExpectReadable(const std::vector<Label>& labels) {
  for (const Label& l : labels)
    if (l.opaque) EXPECT_TRUE(l.found) << "no ink for \"" << l.text << "\" of " << l.owner;
  for (std::size_t i = 0; i < labels.size(); ++i)
    for (std::size_t j = i + 1; j < labels.size(); ++j) {
      const Label &a = labels[i], &b = labels[j];
      if (!a.found || !b.found) continue;
      const bool sameRows = a.Bottom() < b.Top() && b.Bottom() < a.Top();
      if (!sameRows) continue;
      EXPECT_TRUE(a.right < b.left || b.right < a.left)
          << "\"" << a.text << "\" (" << a.owner << ", columns " << a.left << "-" << a.right
          << ") runs into \"" << b.text << "\" (" << b.owner << ", columns " << b.left << "-"
          << b.right << ")";
    }
}

TEST_F(WindowBattle, DuringTheRunHpLabelsAndDamageNumbersAllShowAndKeepApart) {
  // Every lane: a tier-1 fighter in front of two tier-0s (20 a blow), so the first blows leave
  // the front enemies standing and their answers come back.
  SaveStage10({1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // Frozen just after the first blows land, and again just after the answers.
  Session run = Launch(Args(
      "frames 30\nstart\nseconds 2.75\ntimescale 0\nframes 1\nstate\nshot blows\n"
      "timescale 1\nseconds 0.7\ntimescale 0\nframes 1\nstate\nshot answers\nquit\n"));
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.answers.size(), 14u);
  struct Moment {
    const char* shot;
    const Json& state;
    std::string number;  // each lane's number
    int red, green, blue;  // its colour
  } moments[] = {{"blows", run.answers[5], "20", 255, 242, 140},
                 {"answers", run.answers[11], "8", 255, 128, 128}};
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.shot);
    ASSERT_EQ(m.state["stage"], 10) << m.state.dump();
    ASSERT_EQ(m.state["phase"], "running");
    std::vector<Label> labels = Labels(m.state);
    ScreenPixels p = Shot(m.shot);
    ASSERT_GT(p.width, 0);
    FindInk(p, labels);
    ExpectReadable(labels);
    // The HP of all three rows of all five lanes, and a number over each lane's fight.
    int hp = 0, numbers = 0;
    for (const Label& l : labels) {
      if (l.owner.rfind("Enemy_", 0) == 0) hp += l.found;
      if (l.owner != "DamageNumber" || !l.found) continue;
      ++numbers;
      EXPECT_EQ(l.color.Distance({m.red, m.green, m.blue}), 0) << l.text;
      EXPECT_GE(l.inkPixels, 15) << l.text;
      // The lanes' own numbers (the middle lane's answer is stronger, its enemy being too).
      if (l.x < 200 || l.x > 340) EXPECT_EQ(l.text, m.number);
    }
    EXPECT_EQ(hp, 15);
    EXPECT_EQ(numbers, 5);
  }
}

TEST_F(WindowBattle, BeforeTheRunLaneHintsOfStrongLanesKeepWithinTheirLanes) {
  // Strong lanes make long strengths ("⚔54.6K"), which ran into their neighbours.
  SaveStage10({0, 1, 2, 3, 4, 5, 6, 7, 3, 2, 1, 0, 4, 5, 6});
  Session run = Launch(Args("frames 30\nstate\nshot hints\nquit\n"));
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.answers.size(), 4u);
  const Json& s = run.answers[1];
  ASSERT_EQ(s["stage"], 10) << s.dump();
  std::vector<Label> labels = Labels(s);
  ScreenPixels p = Shot("hints");
  ASSERT_GT(p.width, 0);
  FindInk(p, labels);
  ExpectReadable(labels);
  int hints = 0;
  for (const Label& l : labels) hints += l.owner.rfind("LaneHint", 0) == 0 && l.found;
  EXPECT_EQ(hints, 5);
}

}  // namespace
}  // namespace tl
