// Every fighter can be taken by what is seen of it: for each cell holding each tier (eight
// arrangements of a full grid per mode), the pixels of that fighter in the real window's
// screenshot (those that change when its drawn parts are left out) are found, and a press on
// the deepest of them grabs that fighter and no other, in the window and in the headless driver
// alike. The screenshots stay in build/artefacts/window_grab/<test name>/<mode>/.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "WindowReplay.h"

namespace tl {
namespace {

constexpr int kCells = 15, kTiers = 8;
// Fighters of a row two columns apart are never drawn over one another: six pictures, each with
// one such group left out, find every fighter's own pixels.
const std::vector<std::vector<int>> kGroups = {{0, 2, 4}, {1, 3}, {5, 7, 9}, {6, 8}, {10, 12, 14}, {11, 13}};

// A window played line by line through a pipe: each command's answer is read before the next
// command is written, so later commands can depend on earlier screenshots.
class LiveWindow {
 public:
  LiveWindow(const std::filesystem::path& dir, const std::string& mode) {
    fifo_ = (dir / "commands").string();
    ::mkfifo(fifo_.c_str(), 0600);
    std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + std::string(TL_BINARY_DIR) +
                      "/tierlane --replay " + fifo_ + " --data-dir " + (dir / "data").string() + " --shots " +
                      dir.string() + " --seed 7 --mode " + mode + " </dev/null 2>/dev/null";
    out_ = popen(cmd.c_str(), "r");
    // The game opens the pipe as it starts; give up if it never does.
    for (int i = 0; i < 3000 && in_ < 0; ++i) {
      in_ = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
      if (in_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (in_ >= 0) ::fcntl(in_, F_SETFL, ::fcntl(in_, F_GETFL) & ~O_NONBLOCK);
  }
  ~LiveWindow() {
    if (in_ >= 0) {
      Send("quit");
      ::close(in_);
    }
    if (out_) pclose(out_);
  }
  bool ok() const { return out_ && in_ >= 0; }
  // One command and its answer (null when the game has gone).
  Json Send(const std::string& line) {
    if (!ok()) return Json();
    std::string l = line + "\n";
    if (::write(in_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return Json();
    std::string answer;
    for (int c; (c = std::fgetc(out_)) != EOF;) {
      if (c != '\n') {
        answer += static_cast<char>(c);
      } else if (!answer.empty() && answer[0] == '{') {
        return Json::parse(answer);
      } else {
        answer.clear();
      }
    }
    return Json();
  }

 private:
  std::string fifo_;
  FILE* out_ = nullptr;
  int in_ = -1;
};

struct Press {
  int cell = -1;   // the fighter whose pixels these are
  int x = 0, y = 0;  // screen point, from the bottom-left
  int seen = 0;    // how many of its pixels are seen
  bool deepest = false;  // the deepest of its pixels, pressed in the window too
  int window = -2, headless = -2;  // the fighter each driver's press took
};

struct Arrangement {
  std::string mode;
  int k = 0;
  std::filesystem::path dir;
  std::string error;
  std::vector<Press> presses;
};

int TierOf(int cell, int k) { return (3 * cell + k) % kTiers; }

std::string GridJson(int k) {
  std::string s = "{\"infos\":[";
  for (int c = 0; c < kCells; ++c)
    s += (c ? "," : "") + std::string("{\"posIndex\":") + std::to_string(c) + ",\"tier\":" +
         std::to_string(TierOf(c, k)) + "}";
  return s + "]}";
}

std::string GridCommand(int k) {
  std::string s = "grid";
  for (int c = 0; c < kCells; ++c) s += " " + std::to_string(c) + ":" + std::to_string(TierOf(c, k));
  return s;
}

std::string SaveGrid(const std::filesystem::path& data, int k) {
  std::filesystem::create_directories(data);
  std::string cmd = std::string(TL_BINARY_DIR) + "/tierlane save set --data-dir " + data.string() +
                    " PLAYER_INFO '" + GridJson(k) + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0 ? "" : "cannot save the grid";
}

ScreenPixels Read(const std::filesystem::path& png) {
  auto p = ScreenCapture::DecodePng(FileIO::ReadAllBytes(png.string()));
  return p ? *p : ScreenPixels{};
}

int Diff(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int shift : {24, 16, 8}) d += std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
  return d;
}

// One arrangement in the running window: its pictures, the presses chosen from them and what
// the window's presses took.
void Look(LiveWindow& w, Arrangement& a) {
  std::filesystem::create_directories(a.dir);
  const std::string shots = a.dir.filename().string() + "-";
  if (Json r = w.Send(GridCommand(a.k)); !r.value("ok", false)) return void(a.error = "grid: " + r.dump());
  // Time stands still, so that nothing but the left-out fighters changes between pictures.
  w.Send("timescale 0");
  w.Send("frames 30");  // the touch rings of earlier presses fade on the real clock
  Json state = w.Send("state");
  if (!state.contains("grid") || state["grid"].size() != kCells) return void(a.error = "grid: " + state.dump());
  std::vector<std::pair<double, double>> centre(kCells);
  for (const Json& f : state["grid"]) centre[f["cell"].get<int>()] = {f["screen"][0].get<double>(), f["screen"][1].get<double>()};
  w.Send("shot " + shots + "full");
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    std::string cells;
    for (int c : kGroups[g]) cells += " " + std::to_string(c);
    w.Send("hide" + cells);
    w.Send("frames 1");
    w.Send("shot " + shots + "without-" + std::to_string(g));
    w.Send("show");
  }
  w.Send("frames 1");
  ScreenPixels full = Read(a.dir.parent_path() / (shots + "full.png"));
  if (full.width == 0) return void(a.error = "no screenshot");
  const int W = full.width, H = full.height;
  std::vector<int> owner(static_cast<std::size_t>(W * H), -1);
  // No part of a fighter is drawn further than a cell's width from its body's centre.
  const double reach = std::abs(centre[1].first - centre[0].first);
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    ScreenPixels without = Read(a.dir.parent_path() / (shots + "without-" + std::to_string(g) + ".png"));
    if (without.width != W || without.height != H) return void(a.error = "bad screenshot");
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        if (Diff(full.At(x, y), without.At(x, y)) < 48) continue;
        // The nearest of the group's fighters (their bodies stand far apart on screen).
        const double sx = x + 0.5, sy = H - y - 0.5;
        int best = -1;
        double bestD = 1e18;
        for (int c : kGroups[g]) {
          double dx = sx - centre[c].first, dy = sy - centre[c].second;
          if (dx * dx + dy * dy < bestD) bestD = dx * dx + dy * dy, best = c;
        }
        if (bestD < reach * reach) owner[static_cast<std::size_t>(y * W + x)] = best;
      }
  }
  // Depth of each owned pixel: steps (4-neighbours) to the nearest pixel not of its fighter.
  std::vector<int> depth(owner.size(), 0);
  auto same = [&](std::size_t i, int x, int y) {
    return x >= 0 && y >= 0 && x < W && y < H && owner[static_cast<std::size_t>(y * W + x)] == owner[i];
  };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      std::size_t i = static_cast<std::size_t>(y * W + x);
      if (owner[i] < 0) continue;
      int up = same(i, x, y - 1) ? depth[i - static_cast<std::size_t>(W)] : 0;
      int left = same(i, x - 1, y) ? depth[i - 1] : 0;
      depth[i] = std::min(up, left) + 1;
    }
  for (int y = H - 1; y >= 0; --y)
    for (int x = W - 1; x >= 0; --x) {
      std::size_t i = static_cast<std::size_t>(y * W + x);
      if (owner[i] < 0) continue;
      int down = same(i, x, y + 1) ? depth[i + static_cast<std::size_t>(W)] : 0;
      int right = same(i, x + 1, y) ? depth[i + 1] : 0;
      depth[i] = std::min(depth[i], std::min(down, right) + 1);
    }
  // Per fighter: the deepest of its pixels, and the outermost ones (left, right, top, bottom)
  // that are still a few pixels inside, where a neighbour's collider would first get in the way.
  constexpr int kInside = 3;
  for (int c = 0; c < kCells; ++c) {
    int seen = 0, bestDepth = 0;
    int deep = -1, left = -1, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        std::size_t i = static_cast<std::size_t>(y * W + x);
        if (owner[i] != c) continue;
        ++seen;
        if (depth[i] > bestDepth) bestDepth = depth[i], deep = static_cast<int>(i);
        if (depth[i] < kInside) continue;
        if (left < 0 || x < left % W) left = static_cast<int>(i);
        if (right < 0 || x > right % W) right = static_cast<int>(i);
        if (top < 0) top = static_cast<int>(i);
        bottom = static_cast<int>(i);
      }
    for (int i : {deep, left, right, top, bottom}) {
      if (i < 0) continue;
      Press p;
      p.cell = c;
      p.seen = seen;
      p.x = i % W;
      p.y = H - 1 - i / W;
      p.deepest = i == deep;
      a.presses.push_back(p);
    }
    if (!seen) a.presses.push_back(Press{c, 0, 0, 0, true, -2, -2});
  }
  // The window presses the deepest point of each fighter (the first of its points); the headless
  // driver presses them all.
  for (Press& p : a.presses) {
    if (!p.seen || !p.deepest) continue;
    Json r = w.Send("grab " + std::to_string(p.x) + ".5 " + std::to_string(p.y) + ".5");
    p.window = r.value("cell", -2);
  }
}

// The same presses through the headless driver's ray picking, on the same grid.
void Headless(Arrangement& a) {
  if (!a.error.empty()) return;
  if (std::string e = SaveGrid(a.dir / "data", a.k); !e.empty()) return void(a.error = e);
  std::string script;
  for (const Press& p : a.presses)
    if (p.seen) script += "grab " + std::to_string(p.x) + ".5 " + std::to_string(p.y) + ".5\n";
  std::ofstream(a.dir / "headless.txt") << script << "quit\n";
  std::string cmd = std::string(TL_BINARY_DIR) + "/tierlane --headless --mode " + a.mode + " --data-dir " +
                    (a.dir / "data").string() + " --script " + (a.dir / "headless.txt").string() + " 2>/dev/null";
  FILE* out = popen(cmd.c_str(), "r");
  if (!out) return void(a.error = "no headless driver");
  std::vector<Json> answers;
  std::string line;
  for (int ch; (ch = std::fgetc(out)) != EOF;) {
    if (ch != '\n') {
      line += static_cast<char>(ch);
      continue;
    }
    if (!line.empty() && line[0] == '{') answers.push_back(Json::parse(line));
    line.clear();
  }
  pclose(out);
  std::size_t n = 0;
  for (Press& p : a.presses)
    if (p.seen && n < answers.size()) p.headless = answers[n++].value("cell", -2);
}

class WindowGrab : public WindowReplayTest {
 protected:
  WindowGrab() : WindowReplayTest("window_grab") {}
};

TEST_F(WindowGrab, EveryFighterOfEveryTierInEveryCellIsGrabbedByItsVisiblePixels) {
  std::vector<Arrangement> all;
  for (std::string mode : {"warrior", "gunner"})
    for (int k = 0; k < kTiers; ++k) all.push_back({mode, k, dir / mode / ("arrangement-" + std::to_string(k)), "", {}});
  // One window per mode, side by side, goes through the arrangements.
  auto play = [&](const std::string& mode) {
    std::filesystem::path own = dir / mode;
    std::filesystem::create_directories(own / "data");
    LiveWindow w(own, mode);
    for (Arrangement& a : all) {
      if (a.mode != mode) continue;
      if (!w.ok()) a.error = "the window did not start";
      else Look(w, a);
      Headless(a);
    }
  };
  std::thread gunners(play, "gunner");
  play("warrior");
  gunners.join();
  for (const Arrangement& a : all) {
    SCOPED_TRACE(a.mode + " arrangement " + std::to_string(a.k));
    ASSERT_EQ(a.error, "");
    ASSERT_GE(a.presses.size(), static_cast<std::size_t>(kCells));
    for (const Press& p : a.presses) {
      SCOPED_TRACE("cell " + std::to_string(p.cell) + " tier " + std::to_string(TierOf(p.cell, a.k)) + " at " +
                   std::to_string(p.x) + "," + std::to_string(p.y));
      EXPECT_GE(p.seen, 150) << "too little of the fighter is in sight";
      if (p.deepest) EXPECT_EQ(p.window, p.cell) << "the window's press took another fighter";
      EXPECT_EQ(p.headless, p.cell) << "the headless press took another fighter";
    }
  }
}

}  // namespace
}  // namespace tl
