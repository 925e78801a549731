#pragma once
// Shared ease curves and key extremes.
#include "platform/math/AnimationCurve.h"

namespace tl {

struct AnimationCurveExtensions {
  // 0 → 1 with flat ends: 3t² − 2t³ on [0, 1], end values held outside.
  static inline const AnimationCurve Smooth01{Keyframe(0.0f, 0.0f, 0.0f, 0.0f),
                                              Keyframe(1.0f, 1.0f, 0.0f, 0.0f)};
  // 1 → 0 with flat ends: 1 − (3t² − 2t³).
  static inline const AnimationCurve Smooth10{Keyframe(0.0f, 1.0f, 0.0f, 0.0f),
                                              Keyframe(1.0f, 0.0f, 0.0f, 0.0f)};

  // Largest key value, never less than 0.
  static float GetMax(const AnimationCurve& curve);
  // Smallest key value; the largest finite float for a curve without keys.
  static float GetMin(const AnimationCurve& curve);
};

}  // namespace tl
