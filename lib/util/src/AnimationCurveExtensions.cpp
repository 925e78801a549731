/*
 * Finds the highest and lowest keyframe values by scanning the keys, without sampling the curve
 * between them.
 */
#include "util/AnimationCurveExtensions.h"

#include <limits>

namespace tl {

float AnimationCurveExtensions::GetMax(const AnimationCurve& curve) {
  float m = 0.0f;
  for (const Keyframe& k : curve.keys())
    if (k.value > m) m = k.value;
  return m;
}

float AnimationCurveExtensions::GetMin(const AnimationCurve& curve) {
  // Starts at the largest float, which an empty curve returns.
  float m = std::numeric_limits<float>::max();
  for (const Keyframe& k : curve.keys())
    if (k.value < m) m = k.value;
  return m;
}

}  // namespace tl
