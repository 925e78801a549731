/*
 * Decides from the command line and environment whether a window is wanted, and starts the window
 * program in place of this process. Wants only answers the question; Exec does the handover,
 * passing the arguments on unchanged. Exec returns only on failure, with 2.
 */
#include "WindowLaunch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/core/StartupTrace.h"

namespace tl::WindowLaunch {
namespace {

constexpr const char* kWindowProgram = "tierlane-window";

bool DisplayAvailable() {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* s = std::getenv(v);
    // A variable set to an empty string counts as unset.
    if (s && *s) return true;
  }
  return false;
}

}  // namespace

bool Headless(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--headless") == 0) return true;
  return false;
}

bool Wants(int argc, char** argv) {
  bool window = false;
  for (int i = 1; i < argc; ++i) {
    // Returns at once, so --headless wins in either order: "--window --headless" gives false
    // although window is already true.
    if (std::strcmp(argv[i], "--headless") == 0) return false;
    if (std::strcmp(argv[i], "--window") == 0 || std::strcmp(argv[i], "--replay") == 0)
      window = true;
  }
  return window || DisplayAvailable();
}

int Exec(int argc, char** argv) {
  // Beside this program's own file (not looked up on PATH, so a build tree and an installation
  // each start their own window part).
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    std::fprintf(stderr, "tierlane: cannot find its own program file: %s\n",
                 ec.message().c_str());
    return 2;
  }
  const std::string program = (self.parent_path() / kWindowProgram).string();
  std::vector<char*> args(argv, argv + argc);
  // execv finds the end of the arguments by this null pointer, as it gets no count.
  args.push_back(nullptr);
  StartupTrace::Mark("exec");
  ::execv(program.c_str(), args.data());
  // Reached only when execv fails, since success replaces the process image.
  std::fprintf(stderr,
               "tierlane: cannot start the window part %s: %s; run with --headless for the "
               "scripted driver or the autoplay\n",
               program.c_str(), std::strerror(errno));
  return 2;
}

}  // namespace tl::WindowLaunch
