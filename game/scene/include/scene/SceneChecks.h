#pragma once
// Checks, after the data file has been applied, that the stage can be played to its end in the
// mode in effect: tables that are not empty, enemy rows that parse into levels of the enemy
// table, counts and speeds in working ranges and no more rows than a frame can carry. Each
// refusal is a SceneDataError naming the member and the rule.
#include <string>

namespace tl {

class StageManager;
class ActorManager;

class SceneChecks {
 public:
  // Enemy rows in one stage: five enemies each, all stepped every frame.
  static constexpr int kMaxRows = 200;
  // Move speeds (units per second) above this let a group pass a chest between two frames.
  static constexpr float kMaxSpeed = 20.0f;
  // Seconds from a lost run to the next try.
  static constexpr float kMaxRestartDuration = 60.0f;

  // `enemyTiers`: the number of enemy looks the scene has, which bounds the levels as well.
  static void Validate(const std::string& file, const StageManager& stage,
                       const ActorManager& actors, int enemyTiers);
};

}  // namespace tl
