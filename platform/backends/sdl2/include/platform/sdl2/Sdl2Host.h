#pragma once
// The desktop host behind the phone classes: display answers from the window (pixels) and the
// display's DPI (points at 160 per inch), a forced orientation reshapes the window, the clock is
// the system's boot clock (it ignores changes of the wall clock), and a vibration rumbles the
// connected game controllers, shakes the view for a moment and writes a log line. A share writes
// the post into a folder of the data directory (HostShareFolder) and copies its message to the
// clipboard.
#include <memory>

struct SDL_Window;

namespace tl {

class HostDevice;

namespace sdl2 {

// Makes the desktop host the current one (HostRuntime::Current) for `window`; the SDK level it
// reports is `sdkLevel`. Uninstall puts the headless host back.
std::shared_ptr<HostDevice> InstallDesktopHost(SDL_Window* window, int sdkLevel);
void UninstallDesktopHost();

}  // namespace sdl2
}  // namespace tl
