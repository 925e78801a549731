/*
 * Builds rotations from angles, axes or directions, combines them and blends between them. Most
 * results are unit quaternions, and the vector product, eulerAngles, Angle and the comparison rely
 * on that length. A quaternion and its negation describe the same rotation, so the blends and
 * Angle deal with the sign explicitly. Degenerate input such as a zero quaternion falls back to
 * identity.
 */
#pragma once
// Rotations. Euler angles are in degrees and apply about Z first, then X, then Y.
#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/math/Vector3.h"

namespace tl {

struct Quaternion {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

  static Quaternion AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    // A quaternion stores the half angle: 90 degrees about z gives z = w = 0.7071.
    float h = degrees * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
  }

  static Quaternion Euler(float ex, float ey, float ez) {
    Quaternion qx = AngleAxis(ex, Vector3::right());
    Quaternion qy = AngleAxis(ey, Vector3::up());
    Quaternion qz = AngleAxis(ez, Vector3::forward());
    // The rightmost factor acts on a vector first, so this order gives Z, X, Y; eulerAngles is
    // derived for the same order and must change with it.
    return qy * qx * qz;
  }
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }

  // Euler angles in degrees, each in [0, 360).
  Vector3 eulerAngles() const {
    float sx = 2.0f * (w * x - y * z);
    float ax, ay, az;
    // With X within about 0.26 degrees of ±90, Y and Z turn about the same axis and cannot be told
    // apart. Z is set to 0 and Y takes the combined turn: Euler(90, 30, 10) reads back as (90, 20,
    // 0).
    if (sx > 0.99999f || sx < -0.99999f) {
      ax = std::copysign(Mathf::PI * 0.5f, sx);
      float m20 = 2.0f * (x * z - w * y);
      float m00 = 1.0f - 2.0f * (y * y + z * z);
      ay = std::atan2(-m20, m00);
      az = 0.0f;
    } else {
      ax = std::asin(sx);
      ay = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
      az = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    }
    return {Wrap360(ax * Mathf::Rad2Deg), Wrap360(ay * Mathf::Rad2Deg), Wrap360(az * Mathf::Rad2Deg)};
  }

  static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static Quaternion Inverse(Quaternion q) {
    // Dividing the conjugate by the squared length gives a true inverse for non-unit quaternions
    // too.
    float n = Dot(q, q);
    if (n <= 0.0f) return identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
  }
  Quaternion normalized() const {
    float m = std::sqrt(Dot(*this, *this));
    if (m < Mathf::Epsilon) return identity();
    return {x / m, y / m, z / m, w / m};
  }
  static Quaternion Normalize(Quaternion q) { return q.normalized(); }
  // Angle in degrees between two rotations.
  static float Angle(Quaternion a, Quaternion b) {
    // The absolute value treats q and -q as one rotation; the cap at 1 keeps rounding error out of
    // acos's invalid range. Angles below roughly 0.16 degrees read as 0.
    float d = std::fmin(std::fabs(Dot(a, b)), 1.0f);
    return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
  }
  static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float d = Dot(a, b);
    if (d < 0.0f) {
      // Negating b keeps the rotation but makes the blend take the shorter arc.
      b = {-b.x, -b.y, -b.z, -b.w};
      d = -d;
    }
    // For nearly equal rotations sin(th) approaches zero and the weights below would lose
    // precision, so a normalised linear blend stands in.
    if (d > 0.9995f) return LerpUnclamped(a, b, t);
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1.0f - t) * th) / s, wb = std::sin(t * th) / s;
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb,
                      a.w * wa + b.w * wb}
        .normalized();
  }
  static Quaternion Slerp(Quaternion a, Quaternion b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
  }
  static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t) {
    if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                      a.w + (b.w - a.w) * t}
        .normalized();
  }
  static Quaternion Lerp(Quaternion a, Quaternion b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
  }
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
    float a = Angle(from, to);
    // Avoids the division by zero below and lands exactly on the target once the rest is too small
    // for Angle to measure.
    if (a == 0.0f) return to;
    // The step is a fraction of the whole angle: 90 degrees apart with a limit of 30 gives t =
    // 1/3. The cap at 1 prevents overshoot.
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegrees / a));
  }
  static Quaternion FromToRotation(Vector3 from, Vector3 to) {
    Vector3 f = from.normalized(), t = to.normalized();
    float d = Vector3::Dot(f, t);
    if (d >= 1.0f - 1e-6f) return identity();
    if (d <= -1.0f + 1e-6f) {
      // Opposite vectors have no unique axis and their cross product vanishes, so a perpendicular
      // is taken from right, or from up when f lies along right.
      Vector3 axis = Vector3::Cross(Vector3::right(), f);
      if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), f);
      return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vector3::Cross(f, t);
    // The cross product has length sin and w is 1 + cos of the full angle; normalising turns them
    // into the sine and cosine of half the angle, without trigonometry.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
  }
  // Rotation whose forward (+z) is `forward` and whose up is as close to `up` as it can be.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up()) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0.0f) return identity();
    Vector3 r = Vector3::Cross(up, f);
    // When up is parallel to forward it fixes no roll, so the direct rotation from +z is used.
    if (r.sqrMagnitude() < 1e-12f) return FromToRotation(Vector3::forward(), f);
    r = r.normalized();
    // Recomputed because the given up need not be perpendicular to forward.
    Vector3 u = Vector3::Cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quaternion q;
    // Each branch solves for a component that is large enough to divide by; s is four times that
    // component. Looking along -z with up +y gives a trace of -1, takes the m11 branch with s = 4
    // and yields y = 1.
    if (tr > 0.0f) {
      float s = std::sqrt(tr + 1.0f) * 2.0f;
      q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
      float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
      q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
      float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
      q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
      float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
      q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
  }

  // Combined rotation that applies b first, then a; swapping the operands generally changes the
  // result.
  friend Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  }
  friend Vector3 operator*(Quaternion q, Vector3 v) {
    // v' = v + 2w(q×v) + 2q×(q×v)
    Vector3 u{q.x, q.y, q.z};
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(u, t);
  }
  // Tolerant comparison for unit quaternions. Unlike Angle it keeps the sign, so q and -q compare
  // unequal.
  friend bool operator==(Quaternion a, Quaternion b) { return Dot(a, b) > 0.999999f; }
  friend bool operator!=(Quaternion a, Quaternion b) { return !(a == b); }

 private:
  static float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0.0f) r += 360.0f;
    // Adding 360 to a tiny negative remainder can round to exactly 360, which must become 0 to
    // stay in the half-open range.
    if (r >= 360.0f) r -= 360.0f;
    return r;
  }
};

}  // namespace tl
