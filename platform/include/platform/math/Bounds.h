/*
 * The box keeps only centre and half-size and works out its corners on each call, so growing it to
 * take in a point goes through SetMinMax, which rebuilds both fields from two corners.
 */
#pragma once
// Axis-aligned box given by its centre and half-size.
#include "platform/math/Vector3.h"

namespace tl {

struct Bounds {
  Vector3 center;
  Vector3 extents;

  // A default box is a single point at the origin, so points encapsulated into it produce a box
  // that still contains the origin.
  constexpr Bounds() = default;
  Bounds(Vector3 center_, Vector3 size_) : center(center_), extents(size_ * 0.5f) {}

  Vector3 size() const { return extents * 2.0f; }
  void SetSize(Vector3 s) { extents = s * 0.5f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  void SetMinMax(Vector3 lo, Vector3 hi) {
    extents = (hi - lo) * 0.5f;
    // Uses the extents just computed: corners -1 and 3 give extent 2 and centre 1.
    center = lo + extents;
  }
  void Encapsulate(Vector3 p) { SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }
  void Encapsulate(const Bounds& b) {
    Encapsulate(b.center - b.extents);
    Encapsulate(b.center + b.extents);
  }
  // The amount is added to the full size, so each face moves out by half of it.
  void Expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }
  // Faces count as inside.
  bool Contains(Vector3 p) const {
    Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  bool Intersects(const Bounds& b) const {
    Vector3 lo = min(), hi = max(), blo = b.min(), bhi = b.max();
    return lo.x <= bhi.x && hi.x >= blo.x && lo.y <= bhi.y && hi.y >= blo.y && lo.z <= bhi.z &&
           hi.z >= blo.z;
  }
  Vector3 ClosestPoint(Vector3 p) const {
    Vector3 lo = min(), hi = max();
    return {Mathf::Clamp(p.x, lo.x, hi.x), Mathf::Clamp(p.y, lo.y, hi.y),
            Mathf::Clamp(p.z, lo.z, hi.z)};
  }
  friend bool operator==(const Bounds& a, const Bounds& b) {
    return a.center == b.center && a.extents == b.extents;
  }
};

}  // namespace tl
