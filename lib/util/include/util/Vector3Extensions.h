#pragma once
// Pure operations on 3D vectors: component edits, measures, near checks, rotations about one
// axis, signed angles in the ground plane (XZ), random directions in a cone, rounding and NaN
// repair. Angles are in degrees unless the name says Rad.
#include "platform/core/Ref.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace tl {

class Transform;

class Vector3Extensions {
 public:
  // Diagonals of length about 1.2034 (not unit vectors).
  static const Vector3 upright;
  static const Vector3 upleft;
  static const Vector3 downright;
  static const Vector3 downleft;

  static Vector3 SetX(Vector3 v, float f) { return {f, v.y, v.z}; }
  static Vector3 SetY(Vector3 v, float f) { return {v.x, f, v.z}; }
  static Vector3 SetZ(Vector3 v, float f) { return {v.x, v.y, f}; }
  static Vector3 AddX(Vector3 v, float f) { return {v.x + f, v.y, v.z}; }
  static Vector3 AddY(Vector3 v, float f) { return {v.x, v.y + f, v.z}; }
  static Vector3 AddZ(Vector3 v, float f) { return {v.x, v.y, v.z + f}; }
  static Vector3 MulX(Vector3 v, float f) { return {v.x * f, v.y, v.z}; }
  static Vector3 MulY(Vector3 v, float f) { return {v.x, v.y * f, v.z}; }
  static Vector3 MulZ(Vector3 v, float f) { return {v.x, v.y, v.z * f}; }
  static Vector3 Mul(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  // No guard against zero components.
  static Vector3 Div(Vector3 a, Vector3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }

  static Vector2 ToVector2XZ(Vector3 v) { return {v.x, v.z}; }
  static Vector2 ToVector2(Vector3 v) { return {v.x, v.y}; }

  static float MagnitudeNotSqrt(Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
  static Vector3 Center(Vector3 a, Vector3 b) { return a + (b - a) * 0.5f; }

  static bool NearCheckX(Vector3 a, Vector3 b, float max) { return Sq(a.x - b.x) <= max * max; }
  static bool NearCheckY(Vector3 a, Vector3 b, float max) { return Sq(a.y - b.y) <= max * max; }
  static bool NearCheckZ(Vector3 a, Vector3 b, float max) { return Sq(a.z - b.z) <= max * max; }
  static bool NearCheck(Vector3 a, Vector3 b, float max) {
    return MagnitudeNotSqrt(a - b) <= max * max;
  }
  static bool NearCheck(Vector3 a, Vector3 b, float min, float max) {
    float d2 = MagnitudeNotSqrt(a - b);
    return min * min <= d2 && d2 <= max * max;
  }

  // a when its squared length is strictly smaller (larger), else b.
  static Vector3 Min(Vector3 a, Vector3 b) {
    return MagnitudeNotSqrt(a) < MagnitudeNotSqrt(b) ? a : b;
  }
  static Vector3 Max(Vector3 a, Vector3 b) {
    return MagnitudeNotSqrt(a) > MagnitudeNotSqrt(b) ? a : b;
  }

  static Vector3 RotateXDeg(Vector3 v, float angle) { return RotateXRad(v, angle * kDeg2Rad); }
  static Vector3 RotateYDeg(Vector3 v, float angle) { return RotateYRad(v, angle * kDeg2Rad); }
  static Vector3 RotateZDeg(Vector3 v, float angle) { return RotateZRad(v, angle * kDeg2Rad); }
  static Vector3 RotateXRad(Vector3 v, float angle);
  static Vector3 RotateYRad(Vector3 v, float angle);
  static Vector3 RotateZRad(Vector3 v, float angle);
  // About Z, then X, then Y.
  static Vector3 Rotate(Vector3 v, Vector3 eulerAngles);

  // Signed angle from forward to the target in the ground plane, in [-180, 180]: positive to
  // the right seen from above (+X for a forward of +Z), 0 for a target at the own position.
  static float ForwardToTargetPositionXZAngle(Vector3 position, Vector3 forward,
                                              Vector3 targetPosition);
  static float ForwardToTargetPositionXZAngle(Vector3 position, Vector2 forward,
                                              Vector3 targetPosition);
  static float ForwardToVectorXZAngle(Vector3 forward, Vector3 vector);

  // v tilted about `up` by an angle in [0, conicAngle], then spun about `forward` by an angle
  // in [0, 360]; both drawn with the engine's global generator.
  static Vector3 RandomInsideCone(Vector3 v, Vector3 up, Vector3 forward, float conicAngle);
  // The same with the transform's up and forward.
  static Vector3 RandomInsideCone(Vector3 v, const Ref<Transform>& t, float conicAngle);

  // Each component of a + b rounded to the nearest whole number, halves to even.
  static Vector3 Round(Vector3 a, Vector3 b);
  // NaN components become 0; infinities stay.
  static Vector3 FixIfNaN(Vector3 v);

  static constexpr float kDeg2Rad = 0.017453292f;
  static constexpr float kRad2Deg = 57.29578f;

  // atan2 of the cross and dot products of two normalised ground-plane directions, in degrees.
  static float SignedAngle2D(Vector2 f, Vector2 d);

 private:
  static float Sq(float v) { return v * v; }
};

}  // namespace tl
