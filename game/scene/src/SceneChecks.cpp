/*
 * Checks loaded stage and actor settings for the selected game mode and throws a SceneDataError at
 * the first broken rule. Tables that must not be empty come first, then each stage's enemy rows,
 * then speeds, the restart delay and the starting fighter count. Settings of the other mode are
 * not examined.
 */
#include "scene/SceneChecks.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "actors/ActorManager.h"
#include "flow/StageManager.h"
#include "scene/SceneData.h"

namespace tl {

namespace {

// Trims the six decimals of to_string for messages: 3.500000 becomes 3.5, and 2.000000 becomes 2
// once the bare point is dropped. The point stops the trimming, so the zeros of 100 survive.
std::string Num(float v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

void SceneChecks::Validate(const std::string& file, const StageManager& stage,
                           const ActorManager& actors, int enemyTiers) {
  const bool gunner = stage.gameMode == GameMode::Gunner;
  const std::string prefix = gunner ? "GUNNER" : "WARRIOR";
  const std::string mode = gunner ? "gunner mode" : "warrior mode";
  // Throws, so code after a refused check never runs and can rely on the rule.
  auto refuse = [&](const std::string& cls, const std::string& member, const std::string& rule) {
    throw SceneDataError(file, cls, member, rule);
  };

  const auto& fighters = gunner ? stage.GUNNER_PARAMS : stage.WARRIOR_PARAMS;
  const auto& enemies = gunner ? stage.GUNNER_ENEMY_PARAMS : stage.WARRIOR_ENEMY_PARAMS;
  const auto& stages = gunner ? stage.GUNNER_STAGE_DATA : stage.WARRIOR_STAGE_DATA;
  if (fighters.empty())
    refuse("StageManager", prefix + "_PARAMS", "must hold at least one fighter for " + mode);
  if (enemies.empty())
    refuse("StageManager", prefix + "_ENEMY_PARAMS", "must hold at least one enemy for " + mode);
  if (stages.empty())
    refuse("StageManager", prefix + "_STAGE_DATA", "must hold at least one stage for " + mode);

  // A level needs both parameters and a tier: 10 parameter entries with 6 tiers allow levels 1 to
  // 6.
  const int levels = std::min(static_cast<int>(enemies.size()), enemyTiers);
  for (std::size_t s = 0; s < stages.size(); ++s) {
    const std::string where = prefix + "_STAGE_DATA[" + std::to_string(s) + "].LvInRowData";
    const auto& rows = stages[s].LvInRowData;
    if (rows.size() > static_cast<std::size_t>(kMaxRows))
      refuse("StageManager", where,
             "holds " + std::to_string(rows.size()) + " rows, more than the " +
                 std::to_string(kMaxRows) + " a stage may hold");
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::string member = where + "[" + std::to_string(r) + "]";
      std::vector<int> row;
      // A parse failure is rethrown with the stage and row index, which the row parser does not
      // know.
      try {
        row = StageManager::ParseRowLevels(rows[r]);
      } catch (const std::exception& e) {
        refuse("StageManager", member,
               "must be enemy levels separated by commas: " + std::string(e.what()));
      }
      // Levels count from 1, so 0 is refused like a level past the end.
      for (int lv : row)
        if (lv < 1 || lv > levels)
          refuse("StageManager", member,
                 "level " + std::to_string(lv) + " is outside the enemy levels 1 ... " +
                     std::to_string(levels) + " (" + prefix + "_ENEMY_PARAMS)");
    }
  }

  // Written as a negated comparison so that NaN is refused too; a plain v <= 0 test would let it
  // through.
  auto speed = [&](const char* member, float v) {
    if (!(v > 0.0f) || v > kMaxSpeed)
      refuse("StageManager", member,
             "speed " + Num(v) + " is outside the working range: above 0, at most " +
                 Num(kMaxSpeed));
  };
  if (gunner) {
    speed("GUNNER_MOVE_SPEED", stage.GUNNER_MOVE_SPEED);
    speed("GUNNER_MOVE_SPEED_ATTACKING", stage.GUNNER_MOVE_SPEED_ATTACKING);
    speed("SHOT_MOVE_SPEED", stage.SHOT_MOVE_SPEED);
  } else {
    speed("WARRIOR_MOVE_SPEED", stage.WARRIOR_MOVE_SPEED);
  }
  // Zero is allowed here, unlike for speeds, and the negated test again catches NaN.
  if (!(stage.restartDuration >= 0.0f) || stage.restartDuration > kMaxRestartDuration)
    refuse("StageManager", "restartDuration",
           "duration " + Num(stage.restartDuration) + " s is outside 0 ... " +
               Num(kMaxRestartDuration) + " s");

  // The starting fighters must fit the grid, one to a cell; starting with none is allowed.
  const int cells = StageManager::PlayerPosIndexCount();
  if (actors.initPlayerCount < 0 || actors.initPlayerCount > cells)
    refuse("ActorManager", "initPlayerCount",
           "count " + std::to_string(actors.initPlayerCount) + " is outside 0 ... " +
               std::to_string(cells) + " (the grid's cells)");
}

}  // namespace tl
