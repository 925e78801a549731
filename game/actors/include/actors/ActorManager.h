#pragma once
// The actor registry: templates, the fighters on the grid and their saved form, cell
// arithmetic, enemy rows, chests, the goal line, the running groups, effects and the target
// that the run camera follows.
#include <vector>

#include "actors/PlayerInfoWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/math/Vector3.h"
#include "util/SceneSingleton.h"

namespace tl {

class Player;
class Enemy;
class Chest;
class Shot;
class Cartridge;
class PlayerGroup;

class ActorManager : public SceneSingleton<ActorManager> {
 public:
  // Templates (list index = tier unless said otherwise).
  std::vector<Ref<Player>> warriorTemplateLists;
  std::vector<Ref<Player>> gunnerTemplateLists;
  std::vector<Ref<Enemy>> enemyTemplateLists;
  std::vector<Ref<Enemy>> zombieTemplateLists;
  std::vector<Ref<Chest>> chestTemplateLists;  // only entry 0 is used
  std::vector<Ref<Shot>> shotTemplateLists;
  std::vector<Ref<GameObject>> fireFxTemplateLists;
  std::vector<Ref<GameObject>> shotHitFxTemplateLists;
  std::vector<Ref<GameObject>> gunDieFxTemplateLists;
  std::vector<Ref<GameObject>> slashFxTemplateLists;
  std::vector<Ref<GameObject>> swordHitFxTemplateLists;
  std::vector<Ref<Cartridge>> cartridgeFxTemplateLists;
  // The common effects, by the indices below.
  static constexpr int kMergeFx = 0, kRespawnFx = 1, kCoinFx = 2, kChestOpenFx = 3;
  static constexpr int kCommonFxCount = 4;
  std::vector<Ref<GameObject>> fxTemplateLists;
  std::vector<Ref<PlayerGroup>> groupTemplates;  // by GameMode value

  Ref<Transform> playerContainer;
  Ref<Transform> enemyContainer;
  Ref<Transform> chestContainer;
  Ref<Transform> fxContainer;

  // Layout tuning.
  int initPlayerCount = 1;
  float playerStartPos_z = 0.0f;
  float playerInterval_z = 1.0f;
  float playerInterval_x = 1.0f;
  float playerAttackInterval = 0.5f;
  float enemyStartPos_z = 7.0f;
  float enemyInterval_z = 1.0f;
  float enemyInterval_x = 1.0f;
  float enemyAttackInterval = 0.5f;
  float enemyGoalLineOffset_z = 0.0f;
  float enemyChestOffset_z = 2.0f;

  Ref<Transform> goalLine;
  Ref<Player> mergeFrom;
  Ref<Player> mergeTo;
  std::vector<Ref<Player>> playerLists;
  std::vector<Ref<PlayerGroup>> groupLists;
  std::vector<Ref<Enemy>> enemyLists;
  std::vector<Ref<Chest>> chestLists;
  PlayerInfoWrapper playerInfo;
  Ref<Transform> runCamTarget;
  Vector3 headPos;

  void Update() override;

  void CreatePlayers();
  void SavePlayerInfos();
  Ref<Player> CreatePlayerInPosIndex(int posIndex, int tier, bool withSave);
  bool CreatePlayerInEmptyPosIndex(int tier);
  Vector3 GetPlayerPosByPosIndex(int posIndex) const;
  int GetNearestPosIndex(Vector3 pos) const;
  int GetOneEmptyPosIndex() const;
  bool CanDropToPosIndex(int posIndex) const;
  void RemovePlayer(const Ref<Player>& player);
  int GetMaxTierCount() const;
  Ref<Player> GetPlayerTemplate(int tier) const;
  Ref<Enemy> GetEnemyTemplate(int tier) const;

  void CreateEnemies(int row, const std::vector<int>& enemyLvInRow);
  void CreateChests(int enemyRowCount);
  void SetGoalLine(int rowCount);
  void CreateGroups(float speed, float speedWhileAttacking);
  void ActivateGroups();

  Ref<Shot> CreateShot(int tier, int damage, Vector3 pos);
  void CreateCommonFx(int index, Vector3 pos);
  void CreateFireFx(int tier, Vector3 pos);
  void CreateShotHitFx(int tier, Vector3 pos);
  void CreateGunDieFx(int tier, Vector3 pos);
  void CreateSlashFx(int tier, Vector3 pos);
  void CreateSwordHitFx(int tier, Vector3 pos);
  void CreateCartridgeFx(int tier, Vector3 pos);

  void RunCamTargetToGoal();
  void ResetAllActors();

  // Merging (the dragged fighter and the fighter under the pointer).
  bool IsGrabbed() const { return static_cast<bool>(mergeFrom); }
  bool CanMerge() const { return mergeFrom && mergeTo; }
  void SetMergeFrom(const Ref<Player>& from) { mergeFrom = from; }
  void SetMergeTo(const Ref<Player>& to) { mergeTo = to; }
  bool DoMerge();

  // The fighter standing in a cell, or null.
  Ref<Player> GetPlayerInPosIndex(int posIndex) const;

 private:
  Ref<PlayerGroup> GetGroupTemplate() const;
  void CreateFx(const std::vector<Ref<GameObject>>& list, int index, Vector3 pos);
  // Restores the saved entries that fit the grid and the templates; a damaged entry is skipped
  // with a warning naming it.
  void RestorePlayers(const std::vector<PlayerInfo>& infos);
};

}  // namespace tl
