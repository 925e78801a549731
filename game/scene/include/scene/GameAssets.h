#pragma once
// The game's assets: the catalogue file in assets/, the folders it is looked up in (the
// repository's assets/, the sounds made in the build, the system fonts), the addresses the game
// uses, and the templates it registers.
#include <string>

#include "flow/GameMode.h"

namespace tl {

struct GameAssets {
  // Loads the catalogue (once) and registers the templates; a catalogue that cannot be read is
  // an error in the log and the game goes on silent.
  static void Setup();

  static constexpr const char* Merge = "Sounds/SE/merge_pop";
  static constexpr const char* Purchase = "Sounds/SE/purchase";
  static constexpr const char* Slash = "Sounds/SE/slash";
  static constexpr const char* SwordHit = "Sounds/SE/sword_hit";
  static constexpr const char* Shot = "Sounds/SE/shot";
  static constexpr const char* BulletHit = "Sounds/SE/bullet_hit";
  static constexpr const char* EnemyFall = "Sounds/SE/enemy_fall";
  static constexpr const char* Coins = "Sounds/SE/coins";
  static constexpr const char* ChestOpen = "Sounds/SE/chest_open";
  static constexpr const char* Win = "Sounds/SE/win";
  static constexpr const char* Lose = "Sounds/SE/lose";
  static constexpr const char* Button = "Sounds/SE/button";
  static constexpr const char* Toggle = "Sounds/SE/toggle";
  static constexpr const char* ResultMusic = "Sounds/BGM/result";
  static std::string ModeMusic(GameMode mode);
};

}  // namespace tl
