#pragma once
// How each lane's first fight will go, worked out before the run from the fighters standing in
// the lane and the lane's first enemy. Both sides are told in hit points: the lane's strength is
// the damage its fighters deal before they fall (or before the enemy reaches gunners), the
// threat is the first enemy's HP. The lane can win its first fight when strength >= threat.
#include <vector>

#include "flow/GameMode.h"

namespace tl {

struct LaneForecast {
  struct Fighter {
    int hp = 0;
    int atk = 0;
    float interval = 1.0f;  // seconds between a gunner's shots
  };
  struct Foe {
    int hp = 0;
    int atk = 0;
  };
  // Gunners shoot while the group closes in at `approachSpeed` from `range` to `contact`; a shot
  // takes `shotFlight` seconds to land.
  struct GunRange {
    float range = 3.0f;
    float contact = 0.1f;
    float approachSpeed = 0.5f;
    float shotFlight = 0.375f;
  };

  int lane = 0;
  int fighters = 0;        // fighters standing in the lane
  bool hasFoe = false;     // an enemy stands in the lane
  long long strength = 0;  // damage the lane deals in its first fight (capped at kCap)
  long long threat = 0;    // HP of the lane's first enemy
  bool CanWin() const { return fighters > 0 && (!hasFoe || strength >= threat); }

  static constexpr long long kCap = 1000000000000LL;

  // Warriors trade blows with the enemy: the whole lane strikes at once with its summed attack,
  // the enemy answers by hitting every fighter, and fallen fighters no longer strike.
  static long long WarriorStrength(const std::vector<Fighter>& lane, int foeAtk);
  // Gunners each shoot on their own clock while the enemy is in range and not yet reached.
  static long long GunnerStrength(const std::vector<Fighter>& lane, const GunRange& range);
  static LaneForecast Of(int laneIndex, GameMode mode, const std::vector<Fighter>& lane, const Foe* foe,
                         const GunRange& range);

  // The five lanes of the stage now (fighters on the grid, the first enemy row); empty when no
  // stage is loaded.
  static std::vector<LaneForecast> ForStage();
};

}  // namespace tl
