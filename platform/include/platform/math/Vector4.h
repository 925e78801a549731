/*
 * Holds four floats with componentwise arithmetic and conversions from Vector3 and Color. Widening
 * a Vector3 is implicit, but dropping w or reinterpreting a colour must be written out.
 */
#pragma once
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"

namespace tl {

// Four floats: tangents (w = handedness) and generic shader vectors.
struct Vector4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  // An omitted w becomes 0, also in implicit conversions, so pass 1 explicitly where a matrix
  // translation should apply.
  constexpr Vector4(Vector3 v, float w_ = 0.0f) : x(v.x), y(v.y), z(v.z), w(w_) {}  // NOLINT
  explicit constexpr Vector4(Color c) : x(c.r), y(c.g), z(c.b), w(c.a) {}

  static constexpr Vector4 zero() { return {0, 0, 0, 0}; }
  static constexpr Vector4 one() { return {1, 1, 1, 1}; }
  explicit operator Vector3() const { return {x, y, z}; }

  friend Vector4 operator+(Vector4 a, Vector4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
  friend Vector4 operator-(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
  friend Vector4 operator*(Vector4 a, float d) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
  friend bool operator==(Vector4 a, Vector4 b) {
    Vector4 d = a - b;
    // The squared difference includes w, so vectors with equal xyz but opposite handedness differ.
    return d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w < 9.99999944e-11f;
  }
};

}  // namespace tl
