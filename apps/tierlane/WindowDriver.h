#pragma once
// The game in a window: the stage scene driven by the SDL2 backend, played with the mouse.
// With --replay FILE it first plays a driver script through the window's own input path (mouse
// events pushed to the window), stepping fixed frames, and saves screenshots where the script
// says "shot NAME"; after the script the window stays open for the player unless it quit.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flow/GameMode.h"
#include "platform/math/Vector2.h"
#include "platform/sdl2/Sdl2Backend.h"
#include "platform/storage/JsonUtility.h"

namespace tl {

class Button;

struct WindowOptions {
  std::string dataDir;
  std::string sceneFile;
  std::optional<GameMode> mode;
  std::optional<int> seed;
  int fps = 60;  // frame length of scripted frames
  int hostSdk = 34;  // the OS level the host reports
  std::optional<std::array<float, 4>> safeArea;  // --safe-area insets
  int width = 540, height = 960;
  std::string replay;    // driver script to play first ("" none)
  std::string shotsDir;  // where "shot NAME" writes NAME.png ("" the data directory)

  // Throws std::invalid_argument for a bad option.
  static WindowOptions Parse(const std::vector<std::string>& args);
};

class WindowDriver {
 public:
  explicit WindowDriver(WindowOptions options);

  void Start();
  // One script line; the JSON answer, or nothing for a blank or comment line.
  std::optional<std::string> Execute(std::string_view line);
  bool quitRequested() const { return quit_; }
  // The interactive loop until the window closes.
  void Play();
  Sdl2Backend& backend() { return backend_; }

  // Whether the command line asks for the window: --window or --replay, or no --headless while a
  // display is there.
  static bool Wants(int argc, char** argv);
  // Whether --headless is on the command line.
  static bool Headless(int argc, char** argv);
  static int Main(int argc, char** argv);

 private:
  Json State() const;
  Json TitleState() const;
  Json PressTitle(const std::vector<std::string>& args);
  Json Press(const std::string& which);
  Json PressHelp(const std::vector<std::string>& args);
  Json Drag(const std::vector<std::string>& args, bool tapOnly);
  Json Until(const std::vector<std::string>& args);
  Json Hold(const std::vector<std::string>& args);
  Json Grab(const std::vector<std::string>& args);
  Json Hide(const std::vector<std::string>& args);
  Json Grid(const std::vector<std::string>& args);
  Json Shot(const std::vector<std::string>& args);
  void Frames(int n);
  // Frames until the screen fade (if any) has finished, at most four seconds.
  void WaitForFade();
  void Gesture(Vector2 from, Vector2 to, bool release = true);
  std::string PhaseName() const;

  WindowOptions options_;
  Sdl2Backend backend_;
  bool quit_ = false;
  bool holding_ = false;
  Vector2 held_;
};

}  // namespace tl
