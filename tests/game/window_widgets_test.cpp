// The widgets in the real window (SDL's offscreen driver), through a replayed script of mouse
// presses: the "How to play" pages one after the other, the Buy button greyed once the coins run
// short, the run-progress bar, and the pattern scrolling behind the merge grid. The screenshots stay in build/artefacts/window_widgets/.
#include <string>

#include "WindowReplay.h"

namespace tl {
namespace {

class WindowWidgets : public WindowReplayTest {
 protected:
  WindowWidgets() : WindowReplayTest("window_widgets") {}
};

TEST_F(WindowWidgets, HowToPlayPagesGreyedBuyAndTheRunProgressBar) {
  Session run = Launch(Args(
      "help\nseconds 3\nshot howto-1\nhelp next\nseconds 3\nshot howto-2\nhelp next\n"
      "seconds 3\nshot howto-3\nhelp next\nseconds 3\nshot howto-4\nhelp close\n"
      "shot buy-ready\nbuy\nseconds 0.5\nshot buy-greyed\nstate\nstart\nseconds 1.5\n"
      "shot progress\nquit\n"));
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.answers.size(), 22u);
  EXPECT_EQ(run.answers[0]["page"], 0);
  EXPECT_EQ(run.answers[3]["page"], 1);
  EXPECT_EQ(run.answers[9]["page"], 3);
  EXPECT_EQ(run.answers[12]["open"], false);
  const Json& state = run.answers[17];
  EXPECT_LT(state["coins"].get<int>(), state["price"].get<int>());

  // The dot of the page in view is orange, the others grey (canvas 1080 x 1920 at half size:
  // the dots 270 px from the bottom, 30 px apart about the centre).
  const Rgb orange{255, 158, 25};
  for (int page = 0; page < 4; ++page) {
    ScreenPixels p = Shot("howto-" + std::to_string(page + 1));
    ASSERT_EQ(p.width, 540);
    for (int dot = 0; dot < 4; ++dot) {
      Rgb c = Pixel(p, 270 + (dot - 1.5) * 30, 270);
      if (dot == page)
        EXPECT_LT(c.Distance(orange), 60) << "page " << page << " dot " << dot;
      else
        EXPECT_GT(c.Distance(orange), 150) << "page " << page << " dot " << dot;
    }
  }
  // Every page has its heading and caption inked on the card, the first one on the first open.
  for (int page = 0; page < 4; ++page) {
    ScreenPixels p = Shot("howto-" + std::to_string(page + 1));
    int ink = 0;
    for (int y = 340; y < 500; y += 2)
      for (int x = 80; x < 460; x += 2) {
        Rgb c = Pixel(p, x, y);
        ink += c.r + c.g + c.b < 300;
      }
    EXPECT_GT(ink, 300) << "page " << page + 1 << " shows no text";
  }
  // Each page shows a picture of its own.
  ScreenPixels first = Shot("howto-1"), second = Shot("howto-2");
  int differing = 0;
  for (int y = 560; y < 720; y += 4)
    for (int x = 80; x < 460; x += 4) differing += Pixel(first, x, y).Distance(Pixel(second, x, y)) > 60;
  EXPECT_GT(differing, 200);

  // The Buy button's face darkens when the player cannot pay.
  Rgb ready = Pixel(Shot("buy-ready"), 540 * 0.27 - 85, 960 * 0.15);
  Rgb greyed = Pixel(Shot("buy-greyed"), 540 * 0.27 - 85, 960 * 0.15);
  EXPECT_GT(ready.Distance(greyed), 60);
  EXPECT_GT(ready.r + ready.g, greyed.r + greyed.g);

  // The progress bar at the top during the run: gold from its left end, the track beyond.
  ScreenPixels bar = Shot("progress");
  const Rgb gold{255, 204, 38};
  double y = 960 - 175 / 2.0;
  EXPECT_LT(Pixel(bar, 116, y).Distance(gold), 60);
  EXPECT_GT(Pixel(Shot("buy-greyed"), 116, y).Distance(gold), 60) << "no bar before the run";
}

TEST_F(WindowWidgets, ThePatternBehindTheGridScrollsAndStaysBehindTheFighter) {
  Session run = Launch(Args("state\nshot backdrop-1\nseconds 2\nshot backdrop-2\nquit\n"));
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.answers.size(), 5u);
  const Json& grid = run.answers[0]["grid"];
  ASSERT_EQ(grid.size(), 1u);
  const double fx = grid[0]["screen"][0].get<double>(), fy = grid[0]["screen"][1].get<double>();
  ScreenPixels a = Shot("backdrop-1"), b = Shot("backdrop-2");
  ASSERT_EQ(a.width, 540);
  ASSERT_EQ(b.width, 540);

  // Below the buttons only the pattern shows: green in both shots, moved on in the second.
  int moved = 0, green = 0;
  for (int y = 4; y < 80; y += 4)
    for (int x = 4; x < 536; x += 4) {
      Rgb p = Pixel(a, x, y), q = Pixel(b, x, y);
      green += p.g > p.r + 30 && p.g > p.b && q.g > q.r + 30 && q.g > q.b;
      moved += p.Distance(q) > 12;
    }
  EXPECT_GT(green, 2500) << "the pattern fills the bottom of the screen";
  EXPECT_GT(moved, 100) << "the pattern moved between the shots";

  // The fighter's body is drawn over the pattern in both shots (blue, not green).
  for (const ScreenPixels* shot : {&a, &b}) {
    int blue = 0;
    for (int dy = -12; dy <= 12; dy += 2)
      for (int dx = -12; dx <= 12; dx += 2) {
        Rgb c = Pixel(*shot, fx + dx, fy + dy);
        blue += c.b > c.r + 80 && c.b > c.g + 40;
      }
    EXPECT_GT(blue, 100) << "the fighter at " << fx << ", " << fy << " is covered";
  }
}

}  // namespace
}  // namespace tl
