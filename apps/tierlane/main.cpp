// tierlane: the game in a window when a display is there; --headless for the driver and autoplay.
#include "HeadlessDriver.h"

#ifdef TIERLANE_HAVE_SDL2
#include <cstdio>

#include "WindowDriver.h"
#endif

int main(int argc, char** argv) {
#ifdef TIERLANE_HAVE_SDL2
  // The window when a display is there (or --window / --replay); --headless keeps the driver.
  if (tl::WindowDriver::Wants(argc, argv)) return tl::WindowDriver::Main(argc, argv);
  if (!tl::WindowDriver::Headless(argc, argv)) {
    std::fprintf(stderr,
                 "tierlane: no display found (DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER); "
                 "run with --headless for the scripted driver or the autoplay\n");
    return 2;
  }
#endif
  return tl::HeadlessDriver::Main(argc, argv);
}
