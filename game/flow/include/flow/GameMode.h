#pragma once
#include <cstdint>

namespace tl {

// Which of the two games the stage scene plays. Lookups test for Gunner; anything else is
// warrior mode.
enum class GameMode : std::int32_t { Warrior = 0, Gunner = 1 };

}  // namespace tl
