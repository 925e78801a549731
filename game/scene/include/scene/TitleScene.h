#pragma once
// The title screen "Title", the front door of the window before the stage scene: the game's
// name, the stage reached, Play, the Warrior / Gunner choice (remembered), the settings and the
// "How to play" pages. The back key asks before quitting.
#include <string>

#include "flow/GameMode.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scene/SceneData.h"

namespace tl {

class TitleScreen : public MonoBehaviour {
 public:
  // Designer values (data/scenes/Title.json).
  std::string gameName = "Tierlane";
  std::string tagline = "Merge fighters. Win the lanes.";
  float playFadeDuration = 0.4f;

  GameMode defaultMode = GameMode::Warrior;  // shown when no choice was made yet
  Ref<Text> text_title, text_tagline, text_stage;
  Ref<Button> button_play, button_warrior, button_gunner;

  void Start() override;
  // Picks the mode of the next stage and remembers it.
  void Choose(GameMode mode);
  // Fades into the stage scene in the chosen mode (once).
  void Play();
  GameMode Mode() const { return mode_; }
  bool IsLeaving() const { return leaving_; }

 private:
  void ShowChoice();
  GameMode mode_ = GameMode::Warrior;
  bool leaving_ = false;
};

struct TitleSceneOptions {
  SceneData data;  // parsed data/scenes/Title.json
  GameMode defaultMode = GameMode::Warrior;
};

class TitleScene {
 public:
  static constexpr const char* kName = "Title";
  static std::string DefaultDataFile();
  // Reads the data file and checks that it holds only known classes (SceneDataError).
  static SceneData LoadData(const std::string& path);
  static void Register(TitleSceneOptions options);
  static void Build(const TitleSceneOptions& options);
};

}  // namespace tl
