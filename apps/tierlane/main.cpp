// tierlane: the game in a window when a display is there; --headless for the driver and autoplay;
// `tierlane save ...` and `tierlane balance ...` for the tools.
#include <string_view>

#include "BalancePlay.h"
#include "BalanceTool.h"
#include "HeadlessDriver.h"
#include "SaveTool.h"
#include "platform/core/StartupTrace.h"

#ifdef TIERLANE_HAVE_WINDOW
#include <cstdio>

#include "WindowLaunch.h"
#endif

int main(int argc, char** argv) {
  tl::StartupTrace::Mark("launcher-main");
  if (argc > 1 && std::string_view(argv[1]) == "save") return tl::SaveTool::Main(argc - 1, argv + 1);
  if (argc > 1 && std::string_view(argv[1]) == "balance") return tl::balance::Main(argc - 1, argv + 1);
  if (argc > 1 && std::string_view(argv[1]) == "balance-worker")
    return tl::balance::WorkerMain(argc - 1, argv + 1);
#ifdef TIERLANE_HAVE_WINDOW
  // The window when a display is there (or --window / --replay); --headless keeps the driver.
  if (tl::WindowLaunch::Wants(argc, argv)) return tl::WindowLaunch::Exec(argc, argv);
  if (!tl::WindowLaunch::Headless(argc, argv)) {
    std::fprintf(stderr,
                 "tierlane: no display found (DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER); "
                 "run with --headless for the scripted driver or the autoplay\n");
    return 2;
  }
#endif
  return tl::HeadlessDriver::Main(argc, argv);
}
