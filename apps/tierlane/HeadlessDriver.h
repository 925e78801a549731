#pragma once
// The scripted headless driver: reads one command per line and answers each with one line of
// compact JSON. It plays only through what a player uses: a pointer projected through the main
// camera and presses of the UI buttons.
#include <iosfwd>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flow/GameMode.h"
#include "platform/core/Ref.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/math/Vector2.h"
#include "platform/storage/JsonUtility.h"

namespace tl {

class Button;

struct DriverOptions {
  std::string dataDir;    // empty: the default data directory
  std::string sceneFile;  // empty: the built-in default
  std::optional<GameMode> mode;
  std::optional<int> seed;
  int fps = 60;
  int hostSdk = 34;  // the OS level the host reports
  std::optional<std::array<float, 4>> safeArea;  // --safe-area insets
  std::string script;  // empty or "-": standard input
  int autoplay = 0;    // > 0: play this many runs by itself instead of reading commands
  bool progress = false;  // every answer carries the progress as it stands after the command

  // Parses the command line (without the program name); throws std::invalid_argument with a
  // message for a bad option.
  static DriverOptions Parse(const std::vector<std::string>& args);
};

class HeadlessDriver {
 public:
  explicit HeadlessDriver(DriverOptions options);

  // Sets up the engine, the data directory and the scene; throws SceneDataError for a bad
  // scene data file.
  void Start();
  // Runs one line; returns the JSON answer, or nothing for a blank or comment line.
  std::optional<std::string> Execute(std::string_view line);
  // Reads lines until quit or the end of the input; returns the exit code.
  int Run(std::istream& in, std::ostream& out);
  // Plays `runs` runs through the same pointer and button paths: buys while affordable,
  // merges equal tiers, starts, waits for the outcome, then presses next or waits for the
  // retry. Writes one line per run; returns the exit code (1 if a run found no end).
  int Autoplay(int runs, std::ostream& out);
  bool quitRequested() const { return quit_; }
  // Drags one fighter onto another of its tier whose merge gives at most tier `maxResult`,
  // trying every such pair both ways until one merges; false when none did.
  bool MergeOnce(int maxResult = 1 << 20);
  // Moves the strongest fighters (as many as a lane holds) into the lane whose enemies are
  // weakest, through free cells; returns how many moved.
  int StackLanes();

  // The whole program: options, then the session. Returns the exit code.
  static int Main(int argc, char** argv);

 private:
  Json State() const;
  Json PressButton(const std::string& which);
  Json Drag(const std::vector<std::string>& args);
  Json Tap(const std::vector<std::string>& args);
  Json Grab(const std::vector<std::string>& args);
  Json Until(const std::vector<std::string>& args);
  // Pointer down at `from`, moved over several frames to `to`, released.
  void Gesture(Vector2 from, Vector2 to);
  Json PressHelp(const std::string& word);
  Ref<Button> FindButton(const std::string& which) const;
  std::string PhaseName() const;
  double GameTime() const;
  void StepFrames(int frames);

  DriverOptions options_;
  HeadlessBackend backend_;
  bool quit_ = false;
};

}  // namespace tl
