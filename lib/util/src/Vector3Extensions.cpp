/*
 * Rotates vectors about the axes, measures signed angles on a plane and scatters directions at
 * random. The heading helpers flatten their input to the XZ plane and all end in SignedAngle2D, so
 * they share its sign and its degrees. The Rad rotations take radians.
 */
#include "util/Vector3Extensions.h"

#include <cmath>

#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/math/Quaternion.h"

namespace tl {

// The diagonals are not unit vectors: their length is about 1.203.
const Vector3 Vector3Extensions::upright{0.8509035f, 0.8509035f, 0};
const Vector3 Vector3Extensions::upleft{-0.8509035f, 0.8509035f, 0};
const Vector3 Vector3Extensions::downright{0.8509035f, -0.8509035f, 0};
const Vector3 Vector3Extensions::downleft{-0.8509035f, -0.8509035f, 0};

Vector3 Vector3Extensions::RotateXRad(Vector3 v, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

Vector3 Vector3Extensions::RotateYRad(Vector3 v, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  return {v.z * s + v.x * c, v.y, v.z * c - v.x * s};
}

Vector3 Vector3Extensions::RotateZRad(Vector3 v, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

// The order matters: Z is applied first, then X, then Y.
Vector3 Vector3Extensions::Rotate(Vector3 v, Vector3 eulerAngles) {
  return RotateYDeg(RotateXDeg(RotateZDeg(v, eulerAngles.z), eulerAngles.x), eulerAngles.y);
}

// The cross product over the dot product gives -180 to 180 degrees, positive when d lies clockwise
// of f. Two zero vectors give 0, as atan2(0, 0) does.
float Vector3Extensions::SignedAngle2D(Vector2 f, Vector2 d) {
  return std::atan2(d.x * f.y - d.y * f.x, d.y * f.y + d.x * f.x) * kRad2Deg;
}

float Vector3Extensions::ForwardToTargetPositionXZAngle(Vector3 position, Vector3 forward,
                                                        Vector3 targetPosition) {
  return ForwardToTargetPositionXZAngle(position, ToVector2XZ(forward), targetPosition);
}

float Vector3Extensions::ForwardToTargetPositionXZAngle(Vector3 position, Vector2 forward,
                                                        Vector3 targetPosition) {
  Vector2 d = ToVector2XZ(targetPosition - position).normalized();
  return SignedAngle2D(forward.normalized(), d);
}

float Vector3Extensions::ForwardToVectorXZAngle(Vector3 forward, Vector3 vector) {
  return SignedAngle2D(ToVector2XZ(forward).normalized(), ToVector2XZ(vector).normalized());
}

// Tilts v about up by at most conicAngle, then spins the result about forward. With v along
// forward, conicAngle is the half angle of the cone.
Vector3 Vector3Extensions::RandomInsideCone(Vector3 v, Vector3 up, Vector3 forward,
                                            float conicAngle) {
  Quaternion a = Quaternion::AngleAxis(Random::Range(0.0f, 360.0f), forward);
  Quaternion b = Quaternion::AngleAxis(Random::Range(0.0f, conicAngle), up);
  return (a * b) * v;
}

Vector3 Vector3Extensions::RandomInsideCone(Vector3 v, const Ref<Transform>& t, float conicAngle) {
  return RandomInsideCone(v, t->up(), t->forward(), conicAngle);
}

Vector3 Vector3Extensions::Round(Vector3 a, Vector3 b) {
  Vector3 s = a + b;
  return {std::nearbyint(s.x), std::nearbyint(s.y), std::nearbyint(s.z)};
}

// Only the NaN components become 0; infinities pass through.
Vector3 Vector3Extensions::FixIfNaN(Vector3 v) {
  return {std::isnan(v.x) ? 0.0f : v.x, std::isnan(v.y) ? 0.0f : v.y, std::isnan(v.z) ? 0.0f : v.z};
}

}  // namespace tl
