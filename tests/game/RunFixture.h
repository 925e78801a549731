#pragma once
// The stage scene stepped in frames of exactly 1/64 s (binary-exact clocks, so frame counts
// follow from the timing rules without rounding), with helpers to watch a run.
#include <functional>
#include <string>

#include "MainSceneFixture.h"
#include "actors/Chest.h"
#include "actors/Enemy.h"
#include "actors/PlayerGroup.h"
#include "platform/anim/Animator.h"

namespace tl::test {

// Lane 2 holds fighters of tiers 0, 2 and 1 (front first, as the duel tests save them) with atk
// 10, 30, 20 and HP 10, 30, 20; every enemy has 100 HP and hits for 15.
inline const char* const kDuel = R"({
  "StageManager": {
    "WARRIOR_PARAMS": [{"hp": 10, "atk": 10}, {"hp": 20, "atk": 20}, {"hp": 30, "atk": 30}],
    "WARRIOR_ENEMY_PARAMS": [{"hp": 100, "atk": 15, "coin": 7}],
    "WARRIOR_STAGE_DATA": [{"stageName": "duel", "LvInRowData": ["1,1,1,1,1"]}]
  }})";

class RunFixture : public MainSceneFixture {
 protected:
  static constexpr double kFrame = 1.0 / 64.0;

  // A saved grid, the scene with `patch`, frames of 1/64 s.
  void BootRun(const std::vector<PlayerInfo>& grid, const std::string& patch = "{}",
               std::optional<GameMode> mode = std::nullopt) {
    if (!grid.empty()) SaveGrid(grid);
    backend.set_frameDelta(kFrame);
    Boot(patch, mode);
  }

  // Frames stepped until `done` holds after a frame (1 when it holds after the first), or -1.
  int Until(const std::function<bool()>& done, int maxFrames = 64 * 120) {
    for (int i = 1; i <= maxFrames; ++i) {
      backend.Step();
      if (done()) return i;
    }
    return -1;
  }

  void StartRun() { ASSERT_TRUE(Click(Stage()->startPanel->button_start)); }

  Ref<PlayerGroup> Group(int lane) { return Actors()->groupLists.at(static_cast<std::size_t>(lane)); }
  Ref<Enemy> EnemyAt(int row, int lane) {
    return Actors()->enemyLists.at(static_cast<std::size_t>(row * 5 + lane));
  }
  Ref<Chest> ChestAt(int lane) { return Actors()->chestLists.at(static_cast<std::size_t>(lane)); }

  static bool InState(const Ref<Animator>& a, const char* state) {
    return a && a->GetCurrentAnimatorStateInfo(0).shortNameHash == Animator::StringToHash(state);
  }

  // Effects under the effect container whose name starts with `prefix` (destroyed ones gone).
  int CountFx(const std::string& prefix) {
    int n = 0;
    for (Transform* t : Actors()->fxContainer->children())
      if (t->gameObject()->name().rfind(prefix, 0) == 0) ++n;
    return n;
  }

  // Distance from a group's ray origin to the front face of an enemy's collider.
  float Gap(const Ref<PlayerGroup>& g, const Ref<Enemy>& e) {
    return e->_collider->bounds().min().z - g->_rayOrigin->position().z;
  }

  std::string Phase() { return StagePhaseName(Stage()->Phase()); }
};

}  // namespace tl::test
