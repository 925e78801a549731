#pragma once
// The stage controller: tuning tables, progress (stage, coins, purchases), stage start-up,
// the coin economy and the purchase of fighters, the run's start and the ground point under
// the pointer.
#include <string>
#include <string_view>
#include <vector>

#include "flow/EnemyParams.h"
#include "flow/GameMode.h"
#include "flow/PlayerParams.h"
#include "flow/StageData.h"
#include "flow/StagePhase.h"
#include "flow/TextType.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/render/Camera.h"
#include "platform/ui/Text.h"
#include "util/SceneSingleton.h"

namespace tl {

class StartPanel;
class ResultPanel;
class PlayerGroup;
class Chest;

class StageManager : public SceneSingleton<StageManager> {
 public:
  static constexpr int COLUMN_COUNT = 5;
  static constexpr int PLAYER_ROW_COUNT = 3;
  static constexpr int PlayerPosIndexCount() { return COLUMN_COUNT * PLAYER_ROW_COUNT; }

  GameMode gameMode = GameMode::Warrior;
  float WARRIOR_MOVE_SPEED = 2.0f;
  float GUNNER_MOVE_SPEED = 2.0f;
  float GUNNER_MOVE_SPEED_ATTACKING = 0.5f;
  float SHOT_MOVE_SPEED = 8.0f;
  std::vector<PlayerParams> WARRIOR_PARAMS;
  std::vector<PlayerParams> GUNNER_PARAMS;
  std::vector<EnemyParams> WARRIOR_ENEMY_PARAMS;
  std::vector<EnemyParams> GUNNER_ENEMY_PARAMS;
  std::vector<StageData> WARRIOR_STAGE_DATA;
  std::vector<StageData> GUNNER_STAGE_DATA;
  int MONEY_INIT = 20;
  int PLAYER_COST_INIT = 15;
  int PLAYER_COST_DIFF = 3;
  bool PLAYER_COST_CALC_FLAG = false;
  float PLAYER_COST_CALC_COEF_A = 15.0f;
  float PLAYER_COST_CALC_COEF_B = 1.04f;
  float restartDuration = 1.5f;
  float WARRIOR_CONTACT_DIST = 0.2f;
  float GUNNER_CONTACT_DIST = 0.1f;
  bool ENEMY_HP_VISIBLE = false;
  bool ENEMY_TEXT_VISIBLE = true;
  TextType ENEMY_TEXT_TYPE = TextType::HP;
  bool PLAYER_TEXT_VISIBLE = true;
  TextType PLAYER_TEXT_TYPE = TextType::Lv;
  bool PLAYER_TEXT_VISIBLE_ON_START = false;

  Ref<GameObject> matTemplate;
  Ref<Transform> matContainer;
  Ref<Camera> mainCam;
  Ref<Text> text_coin;
  Ref<Text> text_stage;
  Ref<StartPanel> startPanel;
  Ref<ResultPanel> resultPanel;
  Ref<GameObject> vcam_merge_warrior;
  Ref<GameObject> vcam_run_warrior;
  Ref<GameObject> vcam_merge_gunner;
  Ref<GameObject> vcam_run_gunner;

  int stageNum = 1;
  int coinNum = 0;
  int purchaseNum = 0;
  bool isRunning = false;
  bool isGoaled = false;

  void Start() override;
  // Off the hot path the save files are brought up to date from their journals.
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  void InitData();
  void CreateEnemies();
  void CreateMats();

  PlayerParams GetPlayerParams(int tier) const;
  int GetEnemyHp(int tier) const;
  int GetEnemyAtk(int tier) const;
  int GetEnemyCoin(int tier) const;
  int GetStageDataCount() const;
  StageData GetStageData(int stageIndex) const;
  float GetContactDist() const;

  void AddCoin(int num);
  bool ConsumeCoin(int num);
  bool CheckCoin(float coin) const;
  int GetPlayerCost() const;
  bool PurchasePlayer();
  void SetMergeCam();

  // The run (StageManagerRun.cpp).
  void StartGame();
  void SetRunCam(bool isActive);
  void OnChestOpen(const Ref<PlayerGroup>& playerGroup, const Ref<Chest>& chest);
  void OnGroupDefeat(const Ref<PlayerGroup>& playerGroup);
  void EndGame(bool success);
  void RestartGame();
  void GoToNextStage();
  // The ground point (y = 0) under the pointer; false and the origin when the ray misses.
  bool GetPosition(Vector3& result) const;
  // The same for any screen point.
  bool GetPosition(Vector3 screenPoint, Vector3& result) const;

  StagePhase Phase() const { return phase; }
  void SetPhase(StagePhase p) { phase = p; }

  // A row text read as levels: split at every comma, each piece a decimal integer with an
  // optional sign and blanks around it. Throws std::invalid_argument (a format error) for a
  // piece that is not an integer and std::out_of_range for one beyond 32 bits.
  static std::vector<int> ParseRowLevels(std::string_view rowText);

  // The checks of saved progress: STAGE_NUM at least 1, COIN_NUM and PURCHASE_NUM at least 0,
  // all whole 32-bit numbers, and a PLAYER_INFO grid whose cells lie in 0 ... 14, each at most
  // once, with tiers below tierCount (not checked when 0). Throws on the first damaged value.
  static void CheckSavedProgress(const std::vector<PomeloStorageManager::DataSet>& entries,
                                 int tierCount);

 private:
  void CreatePlayers();
  void DoJudge();
  void UpdateCoinText();
  void UpdateStageText();
  bool IsGunner() const { return gameMode == GameMode::Gunner; }

  StagePhase phase = StagePhase::Preparing;
};

}  // namespace tl
