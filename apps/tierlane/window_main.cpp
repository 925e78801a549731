// tierlane-window: the game in a window, started by `tierlane` (with its arguments) when a
// window is wanted. Only this program links the window, audio and font libraries.
#include "WindowDriver.h"
#include "platform/core/StartupTrace.h"

int main(int argc, char** argv) {
  tl::StartupTrace::Mark("window-main");
  return tl::WindowDriver::Main(argc, argv);
}
