/*
 * Turns 2D vectors counter-clockwise by angles in radians, while the angle between two vectors
 * comes back in degrees.
 */
#include "util/Vector2Extensions.h"

#include <cmath>

#include "platform/core/Random.h"
#include "util/Vector3Extensions.h"

namespace tl {

Vector2 Vector2Extensions::RotateRad(Vector2 v, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Vector2 Vector2Extensions::RandomRotateRad(Vector2 v, float randomAngle) {
  return RotateRad(v, Random::Range(-randomAngle, randomAngle));
}

// Positive when the target lies clockwise: from (0, 1) to (1, 0) gives 90.
float Vector2Extensions::TargetAngle(Vector2 vector, Vector2 targetVector) {
  return Vector3Extensions::SignedAngle2D(vector.normalized(), targetVector.normalized());
}

}  // namespace tl
