/*
 * Builds and keeps the actors of a stage: fighters on a grid, enemies and chests ahead of them,
 * and one group per column. The fighter list is the source of truth for the grid: free cells,
 * merges and the saved record are all worked out from it. Groups are created in column order and
 * then filled from that list when the run starts, so creation has to come before activation. While
 * the stage runs, each update moves the camera target to the leading group. Templates are picked
 * by tier, and for fighters, enemies and groups also by the current game mode.
 */
#include "actors/ActorManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "actors/Cartridge.h"
#include "actors/Chest.h"
#include "actors/Enemy.h"
#include "actors/Player.h"
#include "actors/PlayerGroup.h"
#include "actors/Shot.h"
#include "flow/StageManager.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"
#include "platform/core/Random.h"

namespace tl {

namespace {

// Cells are numbered row by row: posIndex = column + row * kColumns. So posIndex % kColumns gives
// the column and posIndex / kColumns the row throughout.
constexpr int kColumns = StageManager::COLUMN_COUNT;
constexpr int kRows = StageManager::PLAYER_ROW_COUNT;
constexpr int kCells = StageManager::PlayerPosIndexCount();

// A float rounded half to even and clamped to [lo, hi] before it becomes an int, so that
// huge or non-finite quotients still give an edge cell.
int RoundClamped(float v, int offset, int lo, int hi) {
  // NaN would fail both comparisons below and reach the cast, so it is turned into 0 first.
  // Clamping is done in float because converting an out-of-range float to int is undefined. With
  // offset 2 and limits 0 and 4, v = 1.6 rounds to 2 and gives 4, while v = 7 gives 9 and is held
  // at 4.
  if (std::isnan(v)) v = 0.0f;
  float r = std::nearbyint(v) + static_cast<float>(offset);
  if (r < static_cast<float>(lo)) return lo;
  if (r > static_cast<float>(hi)) return hi;
  return static_cast<int>(r);
}

// Reads the mode afresh on each call and needs a live StageManager, as the instance is not checked
// here.
bool IsGunnerMode() { return StageManager::Instance()->gameMode == GameMode::Gunner; }

template <class T>
const T& At(const std::vector<T>& list, int index) {
  // The negative test comes first because the cast would turn -1 into a huge unsigned number. A
  // bad tier or index thus ends in an exception that names it.
  if (index < 0 || static_cast<std::size_t>(index) >= list.size())
    throw std::out_of_range("index " + std::to_string(index) + " is outside a list of " +
                            std::to_string(list.size()));
  return list[static_cast<std::size_t>(index)];
}

}  // namespace

void ActorManager::Update() {
  auto stage = StageManager::Instance();
  if (!stage || !stage->isRunning) return;
  // The search starts from 0 each frame, so groups that are switched off or have reached the goal
  // no longer count. If none is left ahead of 0, the camera target stays where it was.
  headPos.z = 0.0f;
  for (const auto& group : groupLists) {
    if (!group || !group->gameObject()->activeSelf() || group->isGoaled) continue;
    float z = group->transform()->position().z;
    if (z > headPos.z) headPos.z = z;
  }
  if (headPos.z > 0.0f && runCamTarget) runCamTarget->set_position(headPos);
}

void ActorManager::CreatePlayers() {
  PlayerInfoWrapper saved;
  try {
    saved = PomeloStorageManager::LoadOrDefault<PlayerInfoWrapper>(
        PomeloStorageFilename::Main_Data, "PLAYER_INFO", PlayerInfoWrapper{});
  } catch (const std::exception& e) {
    // A damaged grid record must not keep the stage from starting: begin as a new player.
    Debug::LogWarning(std::string("Saved grid could not be read, starting afresh: ") + e.what());
    saved = PlayerInfoWrapper{};
  }
  if (!saved.infos.empty()) RestorePlayers(saved.infos);
  // Reached with an empty list both when nothing was saved and when every saved fighter was
  // rejected, so the stage does not start with an empty grid on that account.
  if (playerLists.empty()) {
    // A new player: a uniformly random order of the cells, each cell keyed by a fresh random
    // 128-bit number, and tier-0 fighters in the first cells of that order.
    struct Keyed {
      std::uint64_t hi, lo;
      int cell;
    };
    auto& gen = Random::Generator();
    auto bits64 = [&gen] {
      std::uint64_t v = 0;
      // The first draw ends up shifted by 44 bits and the second by 22, with overlapping bits
      // mixed by XOR, so that the draws together spread over the 64-bit value.
      for (int i = 0; i < 3; ++i) v = (v << 22) ^ static_cast<std::uint64_t>(gen.Next());
      return v;
    };
    std::vector<Keyed> cells;
    // Braced initialisers are evaluated left to right, so hi is drawn before lo and the same
    // generator state gives the same order of cells.
    for (int i = 0; i < kCells; ++i) cells.push_back({bits64(), bits64(), i});
    std::sort(cells.begin(), cells.end(), [](const Keyed& a, const Keyed& b) {
      return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo;
    });
    // initPlayerCount must not exceed kCells, or At throws. Saving is left to the single call
    // below instead of writing once per fighter.
    for (int i = 0; i < initPlayerCount; ++i) CreatePlayerInPosIndex(At(cells, i).cell, 0, false);
  }
  // Also runs after a restore, so that records skipped as invalid drop out of the saved grid.
  SavePlayerInfos();
}

void ActorManager::RestorePlayers(const std::vector<PlayerInfo>& infos) {
  std::array<bool, kCells> taken{};
  // The limit depends on the game mode, since gunners and warriors have separate template lists.
  // Checking it here keeps GetPlayerTemplate from throwing on a saved tier.
  int tiers = GetMaxTierCount();
  for (std::size_t i = 0; i < infos.size(); ++i) {
    const PlayerInfo& info = infos[i];
    std::string why;
    if (info.posIndex < 0 || info.posIndex >= kCells) {
      why = "cell outside 0 ... " + std::to_string(kCells - 1);
    } else if (info.tier < 0 || info.tier >= tiers) {
      why = "tier outside 0 ... " + std::to_string(tiers - 1);
    } else if (taken[static_cast<std::size_t>(info.posIndex)]) {
      why = "cell already holds a fighter";
    }
    if (!why.empty()) {
      Debug::LogWarning("Saved fighter " + std::to_string(i) + " (posIndex " +
                        std::to_string(info.posIndex) + ", tier " + std::to_string(info.tier) +
                        ") skipped: " + why);
      continue;
    }
    // Marked only once a record has passed all checks, so a rejected one does not block its cell.
    // Of two valid records for one cell, the first wins.
    taken[static_cast<std::size_t>(info.posIndex)] = true;
    CreatePlayerInPosIndex(info.posIndex, info.tier, false);
  }
}

void ActorManager::SavePlayerInfos() {
  playerInfo.infos.clear();
  for (const auto& p : playerLists) {
    if (!p) continue;
    playerInfo.infos.push_back(PlayerInfo{p->posIndex, p->tier});
  }
  // Inside a larger action (a purchase, the start-up) this joins its write.
  PomeloStorageManager::SaveTogether([this] {
    PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "PLAYER_INFO", playerInfo);
  });
}

Ref<Player> ActorManager::CreatePlayerInPosIndex(int posIndex, int tier, bool withSave) {
  auto stage = StageManager::Instance();
  Vector3 p = GetPlayerPosByPosIndex(posIndex);
  Ref<Player> player = Object::Instantiate(GetPlayerTemplate(tier), Vector3(p.x, 0.0f, p.z),
                                           Quaternion::identity(), playerContainer);
  // posIndex and tier have to be set before SavePlayerInfos below, which reads them back from the
  // fighter.
  player->SetPlayer(posIndex, tier, stage->GetPlayerParams(tier));
  player->ShowLv(stage->PLAYER_TEXT_VISIBLE);
  playerLists.push_back(player);
  player->PlayAnim(IsGunnerMode() ? PlayerAnimType::gun_MargeIdle : PlayerAnimType::warrior_Idle,
                   0.0f);
  if (withSave) SavePlayerInfos();
  return player;
}

bool ActorManager::CreatePlayerInEmptyPosIndex(int tier) {
  int cell = GetOneEmptyPosIndex();
  // A full grid is reported by false, with nothing created or saved.
  if (cell == -1) return false;
  Ref<Player> player = CreatePlayerInPosIndex(cell, tier, true);
  player->DoMergeAnim();
  return true;
}

Vector3 ActorManager::GetPlayerPosByPosIndex(int posIndex) const {
  int c = posIndex % kColumns;
  int r = posIndex / kColumns;
  // Centres the columns on x = 0. With five columns they would stand at -2, -1, 0, 1 and 2
  // intervals.
  float x = playerInterval_x * static_cast<float>(c) -
            playerInterval_x * 0.5f * static_cast<float>(kColumns - 1);
  float z = playerInterval_z * static_cast<float>(r) + playerStartPos_z;
  return {x, 0.0f, z};
}

int ActorManager::GetNearestPosIndex(Vector3 pos) const {
  // x is 0 at the middle column, so the rounded quotient is shifted by (kColumns - 1) / 2 to count
  // from the left. A position beyond the grid's side gives the edge column.
  int c = RoundClamped(pos.x / playerInterval_x, (kColumns - 1) / 2, 0, kColumns - 1);
  int r = RoundClamped(pos.z / playerInterval_z, 0, 0, kRows - 1);
  return c + r * kColumns;
}

int ActorManager::GetOneEmptyPosIndex() const {
  std::vector<int> free;
  for (int i = 0; i < kCells; ++i) free.push_back(i);
  for (const auto& p : playerLists) {
    if (!p) continue;
    free.erase(std::remove(free.begin(), free.end(), p->posIndex), free.end());
  }
  // Returns before drawing, so a full grid uses up no random number.
  if (free.empty()) return -1;
  return free[static_cast<std::size_t>(Random::Range(0, static_cast<int>(free.size())))];
}

bool ActorManager::CanDropToPosIndex(int posIndex) const {
  for (const auto& p : playerLists)
    if (p && p->posIndex == posIndex) return false;
  return true;
}

Ref<Player> ActorManager::GetPlayerInPosIndex(int posIndex) const {
  for (const auto& p : playerLists)
    if (p && p->posIndex == posIndex) return p;
  return {};
}

void ActorManager::RemovePlayer(const Ref<Player>& player) {
  // Searches by reference, not by cell, because during a merge two fighters share a cell. `player`
  // is still read after the erase, so it must not refer to an element of playerLists itself. The
  // caller saves the grid.
  auto it = std::find(playerLists.begin(), playerLists.end(), player);
  if (it != playerLists.end()) playerLists.erase(it);
  if (player) Object::Destroy(Ref<Object>(player->gameObject()));
}

int ActorManager::GetMaxTierCount() const {
  return static_cast<int>(IsGunnerMode() ? gunnerTemplateLists.size()
                                         : warriorTemplateLists.size());
}

Ref<Player> ActorManager::GetPlayerTemplate(int tier) const {
  return At(IsGunnerMode() ? gunnerTemplateLists : warriorTemplateLists, tier);
}

Ref<Enemy> ActorManager::GetEnemyTemplate(int tier) const {
  return At(IsGunnerMode() ? zombieTemplateLists : enemyTemplateLists, tier);
}

Ref<PlayerGroup> ActorManager::GetGroupTemplate() const {
  // Indexed by the number of the game mode, so the order of groupTemplates must match the GameMode
  // enumeration.
  return At(groupTemplates, static_cast<int>(StageManager::Instance()->gameMode));
}

void ActorManager::CreateEnemies(int row, const std::vector<int>& enemyLvInRow) {
  auto stage = StageManager::Instance();
  for (int i = 0; i < kColumns; ++i) {
    // Levels count from 1 and tiers from 0: level 3 gives tier 2. Levels of 0 or less, and columns
    // the row's list does not reach, give tier 0.
    int tier = 0;
    if (static_cast<std::size_t>(i) < enemyLvInRow.size())
      tier = std::max(enemyLvInRow[static_cast<std::size_t>(i)], 1) - 1;  // no overflow
    float x = enemyInterval_x * static_cast<float>(i) -
              enemyInterval_x * 0.5f * static_cast<float>(kColumns - 1);
    float z = enemyInterval_z * static_cast<float>(row) + enemyStartPos_z;
    Ref<Enemy> enemy = Object::Instantiate(GetEnemyTemplate(tier), Vector3(x, 0.0f, z),
                                           Quaternion::identity(), enemyContainer);
    enemy->SetEnemy(tier, stage->GetEnemyHp(tier), stage->GetEnemyAtk(tier),
                    stage->GetEnemyCoin(tier));
    enemy->PlayAnim(EnemyAnimType::Idle, 0.0f);
    enemy->ShowLv(stage->ENEMY_TEXT_VISIBLE);
    enemy->atkInterval = enemyAttackInterval;
    enemyLists.push_back(enemy);
  }
}

void ActorManager::CreateChests(int enemyRowCount) {
  for (int i = 0; i < kColumns; ++i) {
    float x = enemyInterval_x * static_cast<float>(i) -
              enemyInterval_x * 0.5f * static_cast<float>(kColumns - 1);
    // Rows count from 0, so enemyRowCount is one past the last. With 10 rows the last enemies
    // stand at 9 intervals and the chests at 10, plus the chest offset.
    float z = enemyInterval_z * static_cast<float>(enemyRowCount) + enemyChestOffset_z +
              enemyStartPos_z;
    Ref<Chest> chest = Object::Instantiate(At(chestTemplateLists, 0), Vector3(x, 0.0f, z),
                                           Quaternion::identity(), chestContainer);
    chestLists.push_back(chest);
  }
}

void ActorManager::SetGoalLine(int rowCount) {
  if (!goalLine) return;
  goalLine->set_position(Vector3(
      0.0f, 0.0f,
      enemyInterval_z * static_cast<float>(rowCount) + enemyStartPos_z + enemyGoalLineOffset_z));
}

void ActorManager::CreateGroups(float speed, float speedWhileAttacking) {
  for (int i = 0; i < kColumns; ++i) {
    float x = playerInterval_x * static_cast<float>(i) -
              playerInterval_x * 0.5f * static_cast<float>(kColumns - 1);
    // Groups start at the grid's last row, whichever cells are filled.
    float z = playerStartPos_z + playerInterval_z * static_cast<float>(kRows - 1);
    Ref<PlayerGroup> group = Object::Instantiate(GetGroupTemplate(), Vector3(x, 0.0f, z),
                                                 Quaternion::identity(), playerContainer);
    group->SetGroup(i, speed, speedWhileAttacking);
    group->atkInterval = playerAttackInterval;
    // The position in groupLists must equal the column, because ActivateGroups looks groups up by
    // it.
    groupLists.push_back(group);
  }
}

void ActorManager::ActivateGroups() {
  for (const auto& p : playerLists) {
    if (!p) continue;
    // With five columns, a fighter in cell 7 would join group 2. At throws here if the groups have
    // not been created.
    At(groupLists, p->posIndex % kColumns)->AddPlayer(p);
  }
  // A separate pass, so that each group is ordered and activated only when all its fighters have
  // joined.
  for (const auto& group : groupLists) {
    group->ReorderPlayerList();
    group->ActivateGroup();
  }
}

Ref<Shot> ActorManager::CreateShot(int tier, int damage, Vector3 pos) {
  Ref<Shot> shot = Object::Instantiate(At(shotTemplateLists, tier), pos, Quaternion::identity());
  shot->SetShot(tier, damage, StageManager::Instance()->SHOT_MOVE_SPEED);
  CreateFireFx(tier, pos);
  return shot;
}

void ActorManager::CreateFx(const std::vector<Ref<GameObject>>& list, int index, Vector3 pos) {
  // No reference to the new object is kept, so ending the effect is up to the object itself.
  Object::Instantiate(At(list, index), pos, Quaternion::identity(), fxContainer);
}

void ActorManager::CreateCommonFx(int index, Vector3 pos) {
  // Unlike the effects chosen by tier, a common effect without a template is skipped quietly
  // instead of throwing.
  if (index < 0 || static_cast<std::size_t>(index) >= fxTemplateLists.size()) return;
  CreateFx(fxTemplateLists, index, pos);
}

void ActorManager::CreateFireFx(int tier, Vector3 pos) { CreateFx(fireFxTemplateLists, tier, pos); }
void ActorManager::CreateShotHitFx(int tier, Vector3 pos) {
  CreateFx(shotHitFxTemplateLists, tier, pos);
}
void ActorManager::CreateGunDieFx(int tier, Vector3 pos) {
  CreateFx(gunDieFxTemplateLists, tier, pos);
}
void ActorManager::CreateSlashFx(int tier, Vector3 pos) { CreateFx(slashFxTemplateLists, tier, pos); }
void ActorManager::CreateSwordHitFx(int tier, Vector3 pos) {
  CreateFx(swordHitFxTemplateLists, tier, pos);
}
void ActorManager::CreateCartridgeFx(int tier, Vector3 pos) {
  Ref<Cartridge> c = Object::Instantiate(At(cartridgeFxTemplateLists, tier), pos,
                                         Quaternion::identity(), fxContainer);
  c->SetCartridge();
}

void ActorManager::RunCamTargetToGoal() {
  bool targetSet = false;
  for (const auto& group : groupLists) {
    if (!group) continue;
    // The first group in list order that reached the goal sets the target's z; x and y are kept.
    // Every group celebrates, whether or not it got there.
    if (!targetSet && group->isGoaled && runCamTarget) {
      Vector3 p = runCamTarget->position();
      p.z = group->transform()->position().z;
      runCamTarget->set_position(p);
      targetSet = true;
    }
    group->PlayAnimAll(IsGunnerMode() ? PlayerAnimType::gun_clear : PlayerAnimType::warrior_Victory,
                       0.0f);
  }
}

void ActorManager::ResetAllActors() {
  for (const auto& p : playerLists)
    if (p) p->DoRespawn();
  for (const auto& group : groupLists)
    if (group) group->ResetGroup();
  for (const auto& e : enemyLists)
    if (e) e->DoRespawn();
}

bool ActorManager::DoMerge() {
  if (!CanMerge()) return false;
  int t = mergeFrom->tier;
  // Both must be of one tier and a higher one must exist. With four templates, two fighters of
  // tier 2 become tier 3, but two of tier 3 are refused.
  if (mergeTo->tier != t || t + 1 >= GetMaxTierCount()) return false;
  // Not saved yet: the old pair is still in the list, and a record written now would hold the
  // target cell twice.
  Ref<Player> merged = CreatePlayerInPosIndex(mergeTo->posIndex, t + 1, false);
  merged->DoMergeAnim();
  CreateCommonFx(0, mergeTo->transform()->position() + Vector3(0.0f, 1.0f, 0.0f));
  Ref<Player> from = mergeFrom;
  Ref<Player> to = mergeTo;
  RemovePlayer(from);
  RemovePlayer(to);
  mergeFrom = nullptr;
  mergeTo = nullptr;
  // The list now holds the merged fighter without its two sources, so one write records the whole
  // merge.
  SavePlayerInfos();
  return true;
}

}  // namespace tl
