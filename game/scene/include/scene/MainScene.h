#pragma once
// Builds the stage scene "Main" in code: cameras, managers, containers, the templates of
// fighters, enemies, chests, groups, bullets and effects, the floor mat, the UI panels; then
// applies the designer values of the scene data file.
#include <optional>
#include <string>

#include "flow/GameMode.h"
#include "scene/SceneData.h"

namespace tl {

struct MainSceneOptions {
  SceneData data;                      // parsed scene data file
  std::optional<GameMode> modeOverride;  // replaces the file's gameMode when set
  // Opens the "How to play" pages at the very first start (the window sets it; the headless
  // driver and the autoplay open them only when asked).
  bool openHelpOnFirstStart = false;
};

class MainScene {
 public:
  static constexpr const char* kName = "Main";
  // Physics layers of the scene.
  static constexpr int kEnemyLayer = 8;
  static constexpr int kPlayerLayer = 9;
  static constexpr int kGroupLayer = 10;
  static constexpr int kChestLayer = 11;
  static constexpr int kShotLayer = 12;
  static constexpr int kCartridgeLayer = 13;
  // Drawn parts that glow through the camera's outline (the held fighter and its partners).
  static constexpr int kOutlineLayer = 14;
  static constexpr int kFighterTiers = 8;
  static constexpr int kEnemyTiers = 10;

  // Names the scene's layers and sets which of them meet: a group's trigger meets only chests
  // (so a group stops only at a chest or by defeat), bullets and cartridges never meet the
  // fighters, the groups or each other.
  static void SetUpPhysicsLayers();
  // The default data file: data/scenes/Main.json of the source tree.
  static std::string DefaultDataFile();
  // Reads the data file and checks that it holds only known classes (SceneDataError).
  static SceneData LoadData(const std::string& path);
  // Registers the builder of "Main" with the scene manager.
  static void Register(MainSceneOptions options);
  // Creates the scene's objects now (what the registered builder runs); throws
  // SceneDataError when a value of the data file does not fit.
  static void Build(const MainSceneOptions& options);
  // The data error of the last build through the scene manager (which only logs it), if any.
  static const std::optional<SceneDataError>& LastBuildError();
};

}  // namespace tl
