#pragma once
// The game mode the player picks on the title screen: remembered in the settings file and used
// by the next stage that is built.
#include <optional>

#include "flow/GameMode.h"

namespace tl {

struct ModeChoice {
  static constexpr const char* kTag = "GAME_MODE";
  // The remembered choice ("Warrior" or "Gunner"); nothing when none was made or the value is
  // not one of the two.
  static std::optional<GameMode> Saved();
  static void Save(GameMode mode);
  // The choice made in this process, which the stage scene follows over its data file (empty
  // until the title screen sets it, so the headless driver and the tools never see it).
  static std::optional<GameMode>& Current();
  static const char* Name(GameMode mode) { return mode == GameMode::Gunner ? "Gunner" : "Warrior"; }
};

}  // namespace tl
