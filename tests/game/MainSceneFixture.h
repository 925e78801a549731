#pragma once
// The stage scene "Main" built from the shipped data file (with optional changes), a fresh
// data directory and a headless engine; the player's hand is a pointer projected through the
// main camera and presses of the UI buttons.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "EngineFixture.h"
#include "TempDataDir.h"
#include "actors/ActorManager.h"
#include "actors/Player.h"
#include "flow/ResultPanel.h"
#include "flow/StageManager.h"
#include "flow/StartPanel.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/InputInjector.h"
#include "platform/render/Camera.h"
#include "platform/storage/DataPath.h"
#include "platform/ui/UITestInput.h"
#include "scene/MainScene.h"

namespace tl::test {

class MainSceneFixture : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    DataPath::SetOverride(dir.Path());
    PomeloStorageManager::Reset();
    Random::InitState(12345);
  }
  void TearDown() override {
    EngineFixture::TearDown();
    PomeloStorageManager::Reset();
  }

  // Builds "Main" with the shipped data, JSON-merge-patched by `patch`, and runs the first frame.
  void Boot(const std::string& patch = "{}", std::optional<GameMode> mode = std::nullopt) {
    std::ifstream in(MainScene::DefaultDataFile());
    std::stringstream ss;
    ss << in.rdbuf();
    auto doc = nlohmann::ordered_json::parse(ss.str());
    doc.merge_patch(nlohmann::ordered_json::parse(patch));
    MainSceneOptions options;
    options.data = SceneData::Parse(doc.dump(), "Main.json");
    options.modeOverride = mode;
    options.openHelpOnFirstStart = openHelpOnFirstStart;
    MainScene::Register(std::move(options));
    SceneManager::LoadScene(MainScene::kName);
    backend.Step();
  }

  // A saved grid written before the scene starts.
  void SaveGrid(const std::vector<PlayerInfo>& infos) {
    PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "PLAYER_INFO",
                               PlayerInfoWrapper{infos});
    PomeloStorageManager::Reset();
  }

  bool openHelpOnFirstStart = false;  // what the window asks of the scene

  Ref<StageManager> Stage() { return StageManager::Instance(); }
  Ref<ActorManager> Actors() { return ActorManager::Instance(); }
  Ref<Player> At(int cell) { return Actors()->GetPlayerInPosIndex(cell); }

  bool Click(const Ref<Button>& b) {
    if (!UITestInput::IsClickable(b)) return false;
    UITestInput::ClickButton(b);
    backend.StepFrames(2);
    return true;
  }
  bool Buy() {
    int before = Stage()->purchaseNum;
    Click(Stage()->startPanel->button_buy);
    return Stage()->purchaseNum > before;
  }

  Vector2 Screen(Vector3 world) {
    Vector3 s = Camera::main()->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  Vector2 FighterPoint(int cell) { return Screen(At(cell)->_collider->bounds().center); }

  // Pointer down at `from`, moved over 12 frames to `to`, released.
  void Gesture(Vector2 from, Vector2 to) {
    InputInjector::SetPointer(from, true);
    backend.Step();
    if ((to - from).sqrMagnitude() > 0.0f) {
      for (int i = 1; i <= 12; ++i) {
        InputInjector::SetPointer(Vector2::Lerp(from, to, i / 12.0f), true);
        backend.Step();
      }
    }
    InputInjector::SetPointer(to, false);
    backend.Step();
  }
  void DragToCell(int from, int to) {
    Gesture(FighterPoint(from), Screen(Actors()->GetPlayerPosByPosIndex(to)));
  }
  void DragToGround(int from, Vector3 ground) { Gesture(FighterPoint(from), Screen(ground)); }
  void Tap(int cell) {
    Vector2 p = FighterPoint(cell);
    Gesture(p, p);
  }

  // The grid as "cell:tier" in list order.
  std::string Grid() {
    std::string s;
    for (const auto& p : Actors()->playerLists)
      if (p) s += (s.empty() ? "" : " ") + std::to_string(p->posIndex) + ":" + std::to_string(p->tier);
    return s;
  }
  std::string SavedGrid() {
    auto w = PomeloStorageManager::LoadOrDefault<PlayerInfoWrapper>(
        PomeloStorageFilename::Main_Data, "PLAYER_INFO", PlayerInfoWrapper{});
    std::string s;
    for (const auto& i : w.infos)
      s += (s.empty() ? "" : " ") + std::to_string(i.posIndex) + ":" + std::to_string(i.tier);
    return s;
  }
  // The file as a reader finds it once the game has brought it up to date from its journal.
  std::string MainFile() {
    PomeloStorageManager::Checkpoint();
    return dir.Read("Main_Data.pomelo");
  }

  TempDataDir dir;
};

}  // namespace tl::test
