#pragma once
// The window is a separate program, `tierlane-window`, installed beside `tierlane`: the headless
// driver and the tools then start without loading the window, audio and font libraries. The
// `tierlane` command chooses and, for the window, replaces itself with that program.
namespace tl::WindowLaunch {

// --headless on the command line.
bool Headless(int argc, char** argv);
// The command line asks for the window: --window or --replay, or no --headless while a display
// is there (DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER set).
bool Wants(int argc, char** argv);
// Runs the window program with the same arguments in place of this process; returns (with an
// error on standard error) only when it cannot be started.
int Exec(int argc, char** argv);

}  // namespace tl::WindowLaunch
