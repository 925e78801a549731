#pragma once
// The real tierlane binary in its window on SDL's offscreen driver, played by a replayed script:
// launching it, its JSON answers, the screenshots it keeps under build/artefacts/<folder>/<test>/
// and pixel reads from them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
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

struct Session {
  int exitCode = -1;
  std::vector<Json> answers;
};

// Runs the binary with the given arguments under the offscreen video and dummy audio drivers.
inline Session Launch(const std::string& args) {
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

inline Rgb Pixel(const ScreenPixels& p, double x, double yFromBottom) {
  std::uint32_t v = p.At(static_cast<int>(x), p.height - 1 - static_cast<int>(yFromBottom));
  return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255),
          static_cast<int>((v >> 8) & 255)};
}

// A test's own folder for the script, the data directory and the screenshots.
class WindowReplayTest : public ::testing::Test {
 protected:
  explicit WindowReplayTest(const char* artefactFolder) : folder_(artefactFolder) {}
  void SetUp() override {
    dir = std::filesystem::path(TL_BINARY_DIR) / "artefacts" / folder_ /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "data");
  }
  ScreenPixels Shot(const std::string& name) {
    auto p = ScreenCapture::DecodePng(FileIO::ReadAllBytes((dir / (name + ".png")).string()));
    EXPECT_TRUE(p) << name;
    return p ? *p : ScreenPixels{};
  }
  // The replay arguments for a script, with more options after them.
  std::string Args(const std::string& script, const std::string& more = "") {
    std::ofstream(dir / "script.txt") << script;
    return "--replay " + (dir / "script.txt").string() + " --data-dir " + (dir / "data").string() +
           " --shots " + dir.string() + " --seed 7" + (more.empty() ? "" : " " + more);
  }
  std::filesystem::path dir;

 private:
  const char* folder_;
};

}  // namespace tl
