// The scene data reader: the input is a scene data file. It is read, applied to the stage's
// components and checked for each mode; an error must be the reader's own (SceneDataError), and
// data that passes the checks must carry the game's start-up in that mode: every fighter tier,
// every stage's rows and every enemy level they name can be looked up, and the run can end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "actors/ActorManager.h"
#include "actors/Cartridge.h"
#include "actors/PlayerGroupGunner.h"
#include "actors/PlayerGroupWarrior.h"
#include "flow/StageManager.h"
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "scene/MainScene.h"
#include "scene/SceneChecks.h"
#include "scene/SceneData.h"
#include "scene/SceneFields.h"

using namespace tl;

namespace {

// The start-up's lookups for the mode in effect; an exception here is a finding.
void StartUp(const StageManager& stage, const ActorManager& actors) {
  for (int tier = 0; tier < MainScene::kFighterTiers; ++tier) (void)stage.GetPlayerParams(tier);
  for (int s = 0; s < stage.GetStageDataCount(); ++s) {
    const StageData data = stage.GetStageData(s);
    const auto& rows = data.LvInRowData;
    if (rows.size() > static_cast<std::size_t>(SceneChecks::kMaxRows)) std::abort();  // per frame
    for (const std::string& row : rows) {
      for (int lv : StageManager::ParseRowLevels(row)) {
        if (lv < 1 || lv > MainScene::kEnemyTiers) std::abort();
        (void)stage.GetEnemyHp(lv - 1);
        (void)stage.GetEnemyAtk(lv - 1);
        (void)stage.GetEnemyCoin(lv - 1);
      }
    }
  }
  const bool gunner = stage.gameMode == GameMode::Gunner;
  const float run = gunner ? stage.GUNNER_MOVE_SPEED : stage.WARRIOR_MOVE_SPEED;
  if (!(run > 0.0f) || (gunner && !(stage.GUNNER_MOVE_SPEED_ATTACKING > 0.0f))) std::abort();
  if (actors.initPlayerCount < 0 || actors.initPlayerCount > StageManager::PlayerPosIndexCount())
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    Debug::SetConsoleEnabled(false);
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  SceneData scene;
  try {
    scene = SceneData::Parse(text, "Main.json");
    scene.CheckClasses(SceneFields::MainClasses());
  } catch (const SceneDataError&) {
    return 0;
  }
  Engine::Reset();
  Ref<GameObject> go = GameObject::Create("Fuzz");
  go->SetActive(false);  // no start-up of the components themselves
  Ref<StageManager> stage = go->AddComponent<StageManager>();
  Ref<ActorManager> actors = go->AddComponent<ActorManager>();
  Ref<PlayerGroupWarrior> warrior = go->AddComponent<PlayerGroupWarrior>();
  Ref<PlayerGroupGunner> gunner = go->AddComponent<PlayerGroupGunner>();
  Ref<Cartridge> cartridge = go->AddComponent<Cartridge>();
  try {
    scene.Apply("StageManager", SceneFields::For(*stage));
    scene.Apply("ActorManager", SceneFields::For(*actors));
    scene.Apply("PlayerGroupWarrior", SceneFields::For(*warrior));
    scene.Apply("PlayerGroupGunner", SceneFields::For(*gunner));
    scene.Apply("Cartridge", SceneFields::For(*cartridge));
  } catch (const SceneDataError&) {
    Engine::Reset();
    return 0;
  }
  for (GameMode mode : {GameMode::Warrior, GameMode::Gunner}) {
    stage->gameMode = mode;
    try {
      SceneChecks::Validate(scene.file(), *stage, *actors, MainScene::kEnemyTiers);
    } catch (const SceneDataError&) {
      continue;
    }
    StartUp(*stage, *actors);
  }
  Engine::Reset();
  return 0;
}
