#pragma once
#include <string>

namespace tl {

// Fighter stats of one tier, edited by the designers in the stage scene.
struct PlayerParams {
  int hp = 0;
  int atk = 0;
  float interval = 0.0f;
  bool withCartridge = false;
  std::string dps;  // damage per second as shown to the designers; written by UpdateDPS

  // dps := atk / interval in the general number format, or "計測不要" when interval is 0.
  void UpdateDPS();
};

}  // namespace tl
