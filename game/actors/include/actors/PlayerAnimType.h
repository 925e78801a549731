#pragma once
#include <cstdint>

namespace tl {

// Fighter animations; each plays the state named in PlayerAnimStateName.
enum class PlayerAnimType : std::int32_t {
  warrior_Idle = 0,
  warrior_Run = 1,
  warrior_Death = 2,
  warrior_Slash = 3,
  warrior_Victory = 4,
  gun_idle = 5,
  gun_MargeIdle = 6,
  gun_shot = 7,
  gun_fail = 8,
  gun_clear = 9,
};

// The animator state name of a member, or nullptr for a value outside the enumeration.
inline const char* PlayerAnimStateName(PlayerAnimType type) {
  switch (type) {
    case PlayerAnimType::warrior_Idle: return "Sword And Shield Idle";
    case PlayerAnimType::warrior_Run: return "Sword And Shield Run";
    case PlayerAnimType::warrior_Death: return "Sword And Shield Death";
    case PlayerAnimType::warrior_Slash: return "Sword And Shield Slash";
    case PlayerAnimType::warrior_Victory: return "Victory";
    case PlayerAnimType::gun_idle: return "gun_idle";
    case PlayerAnimType::gun_MargeIdle: return "gun_MargeIdle";
    case PlayerAnimType::gun_shot: return "gun_shot";
    case PlayerAnimType::gun_fail: return "gun_fail";
    case PlayerAnimType::gun_clear: return "gun_clear";
  }
  return nullptr;
}

}  // namespace tl
