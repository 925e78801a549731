#pragma once
#include "platform/core/Random.h"

namespace tl {

class RandomExtensions {
 public:
  // The next double in [0, 1), converted to float.
  static float NextFloat(PseudoRandom& random) { return static_cast<float>(random.NextDouble()); }
  // (max - min) * NextFloat + min.
  static float Range(PseudoRandom& random, float min, float max) {
    return (max - min) * NextFloat(random) + min;
  }
  // The next int in [min, max).
  static int Range(PseudoRandom& random, int min, int max) { return random.Next(min, max); }
};

}  // namespace tl
