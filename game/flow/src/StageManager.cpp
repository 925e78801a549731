/*
 * Loads and checks the saved progress, builds the stage from it and runs the coin economy. Start
 * reads the numbers first, because stageNum decides the enemy layout; fighters and their groups
 * follow, then enemies, goal line and chests, and last the mats. gameMode chooses between the
 * warrior and gunner tables at each lookup, so it has to be settled before Start. Coins and
 * purchases change in memory first and then go to the save file through SaveTogether, which also
 * wraps the larger steps to make them one write.
 */
#include "flow/StageManager.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "actors/ActorManager.h"
#include "flow/ResultPanel.h"
#include "flow/StartPanel.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"

namespace tl {

namespace {

constexpr auto kMain = PomeloStorageFilename::Main_Data;

// Callers add in 64 bits and narrow here, so a sum past the int range stops at its end instead of
// wrapping.
int ClampToInt(long long v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// A saved progress value; a save file that cannot be read or a value of another type is
// reported and the default used, so that a damaged save does not keep the stage from starting.
int LoadSavedInt(const std::string& tag, int defaultValue) {
  // A file that fails to read gets one more try; the return after the loop covers a second
  // failure.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      return PomeloStorageManager::LoadOrDefault<int>(kMain, tag, defaultValue);
    } catch (const SaveFileReadError& e) {
      // The store now treats the file as empty; the second attempt reads the default.
      Debug::LogWarning(std::string("Main_Data could not be read: ") + e.what());
    } catch (const std::exception& e) {
      // A second try would not help a value of the wrong type, so this tag alone falls back to its
      // default.
      Debug::LogWarning("Saved " + tag + " ignored: " + e.what());
      return defaultValue;
    }
  }
  return defaultValue;
}

}  // namespace

// Serves as the validator of the main save file. Tags not named here pass unchecked and a missing
// tag raises nothing, so an empty save is accepted.
void StageManager::CheckSavedProgress(const std::vector<PomeloStorageManager::DataSet>& entries,
                                      int tierCount) {
  auto atLeast = [](const PomeloStorageManager::DataSet& d, int low) {
    int v = d.Load<int>();  // a JsonError for text, a fraction or a value beyond 32 bits
    if (v < low)
      throw std::out_of_range(d.tag + " is " + std::to_string(v) + ", below " +
                              std::to_string(low));
  };
  for (const auto& d : entries) {
    if (d.tag == "STAGE_NUM") {
      atLeast(d, 1);
    } else if (d.tag == "COIN_NUM" || d.tag == "PURCHASE_NUM") {
      atLeast(d, 0);
    } else if (d.tag == "PLAYER_INFO") {
      auto grid = d.Load<PlayerInfoWrapper>();
      std::vector<bool> taken(static_cast<std::size_t>(PlayerPosIndexCount()), false);
      for (const auto& info : grid.infos) {
        // The cell range is tested first, because posIndex is used further down as an index into
        // taken.
        if (info.posIndex < 0 || info.posIndex >= PlayerPosIndexCount())
          throw std::out_of_range("PLAYER_INFO holds cell " + std::to_string(info.posIndex));
        if (info.tier < 0 || (tierCount > 0 && info.tier >= tierCount))
          throw std::out_of_range("PLAYER_INFO holds tier " + std::to_string(info.tier));
        if (taken[static_cast<std::size_t>(info.posIndex)])
          throw std::out_of_range("PLAYER_INFO holds cell " + std::to_string(info.posIndex) +
                                  " twice");
        taken[static_cast<std::size_t>(info.posIndex)] = true;
      }
    }
  }
}

// Empty pieces are format errors, so an empty text or a trailing comma throws: "1,2," fails at its
// third piece, while " 1, +2" gives 1 and 2.
std::vector<int> StageManager::ParseRowLevels(std::string_view rowText) {
  std::vector<int> levels;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = rowText.find(',', start);
    std::string_view piece =
        rowText.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                              : comma - start);
    std::size_t b = 0, e = piece.size();
    while (b < e && std::isspace(static_cast<unsigned char>(piece[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(piece[e - 1]))) --e;
    std::string_view t = piece.substr(b, e - b);
    std::string_view digits = t;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
      negative = digits[0] == '-';
      digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) {
          return c >= '0' && c <= '9';
        }))
      throw std::invalid_argument("Input string was not in a correct format: \"" +
                                  std::string(piece) + "\"");
    long long v = 0;
    for (char c : digits) {
      v = v * 10 + (c - '0');
      // Tested after each digit, so v cannot overflow 64 bits however long the text is. The limit
      // lies one above the largest int to let -2147483648 through; the test after the sign is
      // applied rejects the same number without a minus.
      if (v > 2147483648LL)
        throw std::out_of_range("Value was either too large or too small for an Int32: \"" +
                                std::string(piece) + "\"");
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int>::max())
      throw std::out_of_range("Value was either too large or too small for an Int32: \"" +
                              std::string(piece) + "\"");
    levels.push_back(static_cast<int>(v));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return levels;
}

void StageManager::Start() {
  mainCam = Camera::main();
  // The start-up's saves are one write; a failed one is reported and the stage still starts.
  PomeloStorageManager::SaveTogether([this] {
    InitData();
    CreatePlayers();
    CreateEnemies();
    CreateMats();
  });
  // A scene load is a quiet moment: the file catches up with the journal.
  PomeloStorageManager::Checkpoint();
}

// The system may end a paused app without a quit call, so the file is brought up to date on the
// way into the background.
void StageManager::OnApplicationPause(bool paused) {
  if (paused) PomeloStorageManager::Checkpoint();
}

void StageManager::OnApplicationQuit() { PomeloStorageManager::Checkpoint(); }

void StageManager::InitData() {
  // Progress whose values are out of range counts as damaged as a whole.
  int tierCount = ActorManager::ExistsInstance() ? ActorManager::Instance()->GetMaxTierCount() : 0;
  // Set before the loads below, so that they are held to these checks. The lambda keeps its own
  // copy of tierCount; without an actor manager that is 0, which leaves the upper tier limit
  // untested.
  PomeloStorageManager::SetValidator(
      kMain, [tierCount](const auto& entries) { CheckSavedProgress(entries, tierCount); });
  // With nothing saved yet the defaults make a new game: stage 1, MONEY_INIT coins and no
  // purchases.
  stageNum = LoadSavedInt("STAGE_NUM", 1);
  coinNum = LoadSavedInt("COIN_NUM", MONEY_INIT);
  purchaseNum = LoadSavedInt("PURCHASE_NUM", 0);
  UpdateStageText();
  UpdateCoinText();
  SetMergeCam();
  phase = StagePhase::Preparing;
  if (startPanel) startPanel->Show();
}

void StageManager::CreatePlayers() {
  auto actors = ActorManager::Instance();
  actors->CreatePlayers();
  if (IsGunner()) {
    actors->CreateGroups(GUNNER_MOVE_SPEED, GUNNER_MOVE_SPEED_ATTACKING);
  } else {
    // Warriors have no attacking speed among the tuning values, so 0 goes where gunners pass
    // theirs.
    actors->CreateGroups(WARRIOR_MOVE_SPEED, 0.0f);
  }
}

void StageManager::CreateEnemies() {
  // Stages repeat once the list is used up: with 10 entries stage 1 reads index 0, stage 10 index
  // 9 and stage 11 index 0 again. The added count turns the negative remainder of a stage below 1
  // into a valid index, so stage 0 reads index 9.
  int count = GetStageDataCount();
  // Has to come before the remainder below, which would divide by zero.
  if (count <= 0) throw std::out_of_range("the stage list of the current mode is empty");
  // In 64 bits, so that the lowest stage number does not overflow.
  long long stageIndex = ((static_cast<long long>(stageNum) - 1) % count + count) % count;
  StageData data = GetStageData(static_cast<int>(stageIndex));
  const auto& rows = data.LvInRowData;
  int rowCount = static_cast<int>(rows.size());
  auto actors = ActorManager::Instance();
  // Rows are parsed one at a time, so a malformed text throws after the rows before it have been
  // created.
  for (int r = 0; r < rowCount; ++r) actors->CreateEnemies(r, ParseRowLevels(rows[r]));
  actors->SetGoalLine(rowCount);
  actors->CreateChests(rowCount);
}

void StageManager::CreateMats() {
  if (!matTemplate) return;
  auto actors = ActorManager::Instance();
  // One mat for each grid cell, laid at height 0 whatever height the cell position has.
  for (int p = 0; p < PlayerPosIndexCount(); ++p) {
    Vector3 pos = actors->GetPlayerPosByPosIndex(p);
    Object::Instantiate(matTemplate, Vector3(pos.x, 0.0f, pos.z), Quaternion::identity(),
                        matContainer);
  }
}

PlayerParams StageManager::GetPlayerParams(int tier) const {
  const auto& list = IsGunner() ? GUNNER_PARAMS : WARRIOR_PARAMS;
  if (list.empty()) throw std::out_of_range("the fighter table of the current mode is empty");
  // A tier past the end of the table gets the last row: with 10 rows, tier 12 reads row 9. A
  // negative tier becomes a huge index, for which at() throws.
  int i = std::min(tier, static_cast<int>(list.size()) - 1);
  return list.at(static_cast<std::size_t>(i));
}

// Enemy tiers are rows counted from 0 and, unlike fighter tiers, are not held to the last row: one
// outside the table throws std::out_of_range. The attack and coin lookups do the same.
int StageManager::GetEnemyHp(int tier) const {
  return (IsGunner() ? GUNNER_ENEMY_PARAMS : WARRIOR_ENEMY_PARAMS).at(static_cast<std::size_t>(tier)).hp;
}
int StageManager::GetEnemyAtk(int tier) const {
  return (IsGunner() ? GUNNER_ENEMY_PARAMS : WARRIOR_ENEMY_PARAMS).at(static_cast<std::size_t>(tier)).atk;
}
int StageManager::GetEnemyCoin(int tier) const {
  return (IsGunner() ? GUNNER_ENEMY_PARAMS : WARRIOR_ENEMY_PARAMS).at(static_cast<std::size_t>(tier)).coin;
}

int StageManager::GetStageDataCount() const {
  return static_cast<int>((IsGunner() ? GUNNER_STAGE_DATA : WARRIOR_STAGE_DATA).size());
}

// Expects an index already wrapped into the list, as CreateEnemies does; at() throws for one
// outside it.
StageData StageManager::GetStageData(int stageIndex) const {
  return (IsGunner() ? GUNNER_STAGE_DATA : WARRIOR_STAGE_DATA).at(static_cast<std::size_t>(stageIndex));
}

float StageManager::GetContactDist() const {
  return IsGunner() ? GUNNER_CONTACT_DIST : WARRIOR_CONTACT_DIST;
}

// The sign of num is not checked. Spending goes through ConsumeCoin, which refuses when the coins
// fall short.
void StageManager::AddCoin(int num) {
  // Saturates instead of wrapping round to a negative count.
  coinNum = ClampToInt(static_cast<long long>(coinNum) + num);
  PomeloStorageManager::SaveTogether(
      [this] { PomeloStorageManager::Save(kMain, "COIN_NUM", static_cast<float>(coinNum)); });
  UpdateCoinText();
}

// All or nothing: when the coins fall short, memory, file and label stay as they are.
bool StageManager::ConsumeCoin(int num) {
  if (!CheckCoin(static_cast<float>(num))) return false;
  coinNum = ClampToInt(static_cast<long long>(coinNum) - num);
  // PurchasePlayer calls this inside a SaveTogether of its own, and its single write depends on
  // this inner group joining the outer one.
  PomeloStorageManager::SaveTogether(
      [this] { PomeloStorageManager::Save(kMain, "COIN_NUM", static_cast<float>(coinNum)); });
  UpdateCoinText();
  return true;
}

// Having exactly the price is enough: 15 coins pay for 15.
bool StageManager::CheckCoin(float coin) const { return coin <= static_cast<float>(coinNum); }

// The price follows the number of purchases on one of two curves. The straight one starts 15, 18,
// 21 with the default values. The other is A times B to the power of the count: 15 and 1.04 give
// 15, then 15.6 rounded to 16, then 16.224 rounded to 16.
int StageManager::GetPlayerCost() const {
  if (!PLAYER_COST_CALC_FLAG) {
    // Clamped so that a long run of purchases never wraps to a negative price.
    return ClampToInt(static_cast<long long>(PLAYER_COST_INIT) +
                      static_cast<long long>(PLAYER_COST_DIFF) * purchaseNum);
  }
  // The power is taken in double and narrowed to float before the multiplication. Another
  // precision or order could tip the rounding below and change a price.
  float p = static_cast<float>(std::pow(static_cast<double>(PLAYER_COST_CALC_COEF_B),
                                        static_cast<double>(static_cast<float>(purchaseNum))));
  float v = PLAYER_COST_CALC_COEF_A * p;
  float r = std::nearbyint(v);  // ties to even
  // Casting NaN or a float beyond the int range is undefined, so these cases leave first. The
  // bound is 2147483648 because a float cannot hold 2147483647 exactly.
  if (std::isnan(r)) return std::numeric_limits<int>::max();
  if (r >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (r < -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

bool StageManager::PurchasePlayer() {
  // Read once, before purchaseNum grows, so the amount checked is also the amount paid.
  int cost = GetPlayerCost();
  if (!CheckCoin(static_cast<float>(cost))) return false;
  // The fighter, the coins and the purchase count reach the disk in one write. When that write
  // fails the purchase still stands in memory, whole, and the next write carries it.
  bool bought = false;
  PomeloStorageManager::SaveTogether([&] {
    // The fighter comes first, so when none could be created no coins are taken, the count stays
    // and the result is false.
    if (!ActorManager::Instance()->CreatePlayerInEmptyPosIndex(0)) return;
    ConsumeCoin(cost);
    purchaseNum += 1;
    PomeloStorageManager::Save(kMain, "PURCHASE_NUM", static_cast<float>(purchaseNum));
    bought = true;
  });
  return bought;
}

void StageManager::SetMergeCam() {
  // Both cameras are set each time, so the one of the other mode is switched off. Either may be
  // left unassigned.
  if (vcam_merge_warrior) vcam_merge_warrior->SetActive(gameMode == GameMode::Warrior);
  if (vcam_merge_gunner) vcam_merge_gunner->SetActive(gameMode == GameMode::Gunner);
}

void StageManager::UpdateCoinText() {
  if (text_coin) text_coin->text = std::to_string(coinNum);
}

void StageManager::UpdateStageText() {
  if (text_stage) text_stage->text = "Stage" + std::to_string(stageNum);
}

bool StageManager::GetPosition(Vector3& result) const {
  return GetPosition(Input::mousePosition(), result);
}

bool StageManager::GetPosition(Vector3 screenPoint, Vector3& result) const {
  result = Vector3::zero();
  if (!mainCam) return false;
  Ray ray = mainCam->ScreenPointToRay(screenPoint);
  // The up normal with distance 0 describes the plane y = 0. Raycast puts the distance along the
  // ray into enter, and GetPoint turns that into the point.
  Plane ground(Vector3::up(), 0.0f);
  float enter = 0.0f;
  if (!ground.Raycast(ray, enter)) return false;
  result = ray.GetPoint(enter);
  return true;
}

}  // namespace tl
