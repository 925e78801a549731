/*
 * Fixes the numbers of the vibration patterns; None plays nothing.
 */
#pragma once
#include <cstdint>

namespace tl {

enum class VibrationType : std::int32_t {
  None = 0,
  Once = 1,
  OnceStrong = 2,
  OnceWeak = 3,
  DoubleStrong = 4,
  DoubleWeak = 5,
  Triple = 6,
};

}  // namespace tl
