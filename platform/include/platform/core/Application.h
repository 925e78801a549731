#pragma once
// Facts about the running application.
namespace tl {

class Application {
 public:
  // Frames per second the window backend aims at; -1 means the platform default.
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  // Pause signal from the host: delivers OnApplicationPause(paused) to every awake behaviour
  // (once per change).
  static void SetPaused(bool paused);
  static bool isPaused();
  // Focus signal from the host (kept for the backends; no callback).
  static void SetFocused(bool focused);
  static bool isFocused();
  // Asks the application to end: OnApplicationQuit reaches every awake behaviour once and the
  // backend's loop stops after the current frame.
  static void Quit();
  static bool isQuitting();
  static bool isPlaying() { return true; }
  // True while the start-up splash (the game's opening fade) is showing; the app sets it.
  static bool isShowingSplashScreen();
  static void SetShowingSplashScreen(bool showing);
};

}  // namespace tl
