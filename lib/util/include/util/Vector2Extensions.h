#pragma once
// Pure operations on 2D vectors: component edits, measures, rotations and signed angles.
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace tl {

class Vector2Extensions {
 public:
  static Vector2 SetX(Vector2 v, float f) { return {f, v.y}; }
  static Vector2 SetY(Vector2 v, float f) { return {v.x, f}; }
  static Vector2 Set(Vector2 v, float f) { return {f, f}; }
  static Vector2 AddX(Vector2 v, float f) { return {v.x + f, v.y}; }
  static Vector2 AddY(Vector2 v, float f) { return {v.x, v.y + f}; }
  static Vector2 Add(Vector2 v, float f) { return {v.x + f, v.y + f}; }
  static Vector2 MulX(Vector2 v, float f) { return {v.x * f, v.y}; }
  static Vector2 MulY(Vector2 v, float f) { return {v.x, v.y * f}; }
  static Vector2 Mul(Vector2 v, float f) { return {v.x * f, v.y * f}; }
  static Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  // No guard against zero components.
  static Vector2 Div(Vector2 a, Vector2 b) { return {a.x / b.x, a.y / b.y}; }

  static Vector3 ToVector3XZ(Vector2 v) { return {v.x, 0.0f, v.y}; }

  static float MagnitudeNotSqrt(Vector2 v) { return v.x * v.x + v.y * v.y; }
  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Cross(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }
  static bool NearCheck(Vector2 a, Vector2 b, float max) {
    return MagnitudeNotSqrt(a - b) <= max * max;
  }

  static Vector2 RotateDeg(Vector2 v, float angle) { return RotateRad(v, angle * 0.017453292f); }
  static Vector2 RotateRad(Vector2 v, float angle);
  // Turned by an angle drawn uniformly from [-randomAngle, randomAngle] with the engine's
  // global generator.
  static Vector2 RandomRotateDeg(Vector2 v, float randomAngle) {
    return RandomRotateRad(v, randomAngle * 0.017453292f);
  }
  static Vector2 RandomRotateRad(Vector2 v, float randomAngle);

  // Signed angle in degrees from `vector` to `targetVector`, in [-180, 180]; positive when the
  // target turns clockwise from `vector`.
  static float TargetAngle(Vector2 vector, Vector2 targetVector);
  static float ForwardToTargetPositionAngle(Vector2 position, Vector2 forward,
                                            Vector2 targetPosition) {
    return TargetAngle(forward, targetPosition - position);
  }
};

}  // namespace tl
