#pragma once
// What makes the stage heard and felt: animation events on the fighters', enemies' and chests'
// states, button receivers on Buy, Start and Next, effect schedules on the merge pop and the
// result screen, the music of the mode (changed with a fade on the result screen), and the
// settings panel behind the gear button on the merge screen.
#include <memory>
#include <vector>

#include "flow/GameMode.h"
#include "platform/anim/Animator.h"
#include "platform/assets/AssetCatalogue.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/storage/JsonUtility.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

namespace tl {

class ActorManager;
class StartPanel;
class ResultPanel;

// Plays the music of the stage's mode when the stage starts (fading from what played before).
// Music not yet in memory is decoded on the loader thread and starts once it is there (a frame
// or two later), so that the stage's first frame does not wait for the whole decode.
class StageMusic : public MonoBehaviour {
 public:
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  GameMode mode = GameMode::Warrior;

 private:
  AssetHandle pending_;  // the music's load while it is decoded
};

// Fades to the result music when its object (the result panel) is shown.
class ResultMusic : public MonoBehaviour {
 public:
  void OnEnable() override;
};

// The sound and vibration settings: two switches and two volumes that reach SoundManager's Save
// calls, and a vibration switch that reaches VibrationManager::SaveEnable, through calls wired in
// the scene data ("Settings": the actions "SaveMusicEnabled", "SaveEffectsEnabled",
// "SaveVibrationEnabled", "SaveMusicVolume", "SaveEffectsVolume" with the control's value; the
// gear and the OK button switch the panel with "ToggleActive" and "SetActive"). Shown values
// are read from the managers each time it opens.
class SettingsPanel : public MonoBehaviour {
 public:
  static constexpr const char* kPath = "Canvas/SettingsPanel";
  void OnEnable() override;
  static void RegisterActions();
  // The calls the shipped data wires, for a list the data leaves empty.
  void WireDefaults();

  Ref<Toggle> toggle_bgm, toggle_se, toggle_vibration;
  Ref<Slider> slider_bgm, slider_se;
  Ref<Button> button_open, button_close;
};

struct SceneSound {
  struct Parts {
    std::shared_ptr<AnimatorController> warrior, gunner, enemy, chest;
    Ref<ActorManager> actors;
    Ref<StartPanel> startPanel;
    Ref<ResultPanel> resultPanel;
    Ref<Transform> ui;  // the canvas
    GameMode mode = GameMode::Warrior;
  };
  static void Attach(const Parts& parts);
  // The gear button and the settings panel it opens, under `ui`; returns the gear.
  static Ref<Button> BuildSettings(const Ref<Transform>& ui);
  // What is sounding and the last vibrations, for the driver's state: {"music": path of the
  // playing music or "", "effects": [clip names], "loops": [paths], "vibrations": [{"frame": n,
  // "style": "one-shot 50 ms"}, ...]}.
  static Json State();
};

}  // namespace tl
