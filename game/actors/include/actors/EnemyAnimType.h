/*
 * Gives each enemy animation a fixed number and the name of the animator state it plays, with
 * nullptr for a value outside the enumeration.
 */
#pragma once
#include <cstdint>

namespace tl {

enum class EnemyAnimType : std::int32_t { Idle = 0, Attack = 1, Hit = 2, Dying = 3 };

inline const char* EnemyAnimStateName(EnemyAnimType type) {
  switch (type) {
    case EnemyAnimType::Idle: return "EnemyIdle";
    case EnemyAnimType::Attack: return "EnemyAttack";
    case EnemyAnimType::Hit: return "EnemyHit";
    case EnemyAnimType::Dying: return "EnemyDying";
  }
  return nullptr;
}

}  // namespace tl
