// The widgets in the real window (SDL's offscreen driver), through a replayed script of mouse
// presses: the "How to play" pages one after the other, the Buy button greyed once the coins run
// short, and the run-progress bar. The screenshots stay in build/artefacts/window_widgets/.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/render/ScreenCapture.h"
#include "platform/storage/FileIO.h"
#include "platform/storage/JsonUtility.h"

namespace tl {
namespace {

namespace fs = std::filesystem;

struct Session {
  int exitCode = -1;
  std::vector<Json> answers;
};

// Runs the binary with the given arguments under the offscreen video and dummy audio drivers.
Session Launch(const std::string& args) {
  std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                    std::string(TL_BINARY_DIR) + "/tierlane " + args + " </dev/null 2>/dev/null";
  Session run;
  FILE* out = popen(cmd.c_str(), "r");
  if (!out) return run;
  std::string line;
  for (int c; (c = std::fgetc(out)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() && line[0] == '{') run.answers.push_back(Json::parse(line));
    line.clear();
  }
  int status = pclose(out);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

struct Rgb {
  int r, g, b;
  int Distance(Rgb o) const { return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b); }
};

Rgb Pixel(const ScreenPixels& p, double x, double yFromBottom) {
  std::uint32_t v = p.At(static_cast<int>(x), p.height - 1 - static_cast<int>(yFromBottom));
  return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255),
          static_cast<int>((v >> 8) & 255)};
}

class WindowWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(TL_BINARY_DIR) / "artefacts" / "window_widgets" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
  }
  ScreenPixels Shot(const std::string& name) {
    auto p = ScreenCapture::DecodePng(FileIO::ReadAllBytes((dir / (name + ".png")).string()));
    EXPECT_TRUE(p) << name;
    return p ? *p : ScreenPixels{};
  }
  std::string Args(const std::string& script) {
    std::ofstream(dir / "script.txt") << script;
    return "--replay " + (dir / "script.txt").string() + " --data-dir " + (dir / "data").string() +
           " --shots " + dir.string() + " --seed 7";
  }
  fs::path dir;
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

}  // namespace
}  // namespace tl
