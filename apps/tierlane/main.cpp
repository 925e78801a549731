// tierlane: the game. For now the headless driver; the window comes with the SDL2 backend.
#include "HeadlessDriver.h"

#ifdef TIERLANE_HAVE_SDL2
#include "WindowDriver.h"
#endif

int main(int argc, char** argv) {
#ifdef TIERLANE_HAVE_SDL2
  // The window when a display is there (or --window / --replay); --headless keeps the driver.
  if (tl::WindowDriver::Wants(argc, argv)) return tl::WindowDriver::Main(argc, argv);
#endif
  return tl::HeadlessDriver::Main(argc, argv);
}
