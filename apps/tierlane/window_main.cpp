// tierlane-window: the game in a window, started by `tierlane` (with its arguments) when a
// window is wanted. Only this program links the window, audio and font libraries.
#include "WindowDriver.h"
#include "platform/core/StartupTrace.h"
#include "platform/sdl2/Sdl2Backend.h"

int main(int argc, char** argv) {
  tl::StartupTrace::Mark("window-main");
  // The driver's libraries load while the options, the data and the sound device are prepared.
  tl::Sdl2Backend::BeginLoadingGlDriver();
  return tl::WindowDriver::Main(argc, argv);
}
