/*
 * Measures a polyline and finds the point at a fraction of its length by using up the distance
 * segment by segment.
 */
#include "util/ListExtensions.h"

namespace tl {

float ListExtensions::Length(const std::vector<Vector3>& points) {
  float length = 0.0f;
  for (std::size_t i = 1; i < points.size(); ++i)
    length += Vector3::Distance(points[i - 1], points[i]);
  return length;
}

Vector3 ListExtensions::Lerp(const std::vector<Vector3>& points, float t) {
  return Lerp(points, Length(points), t);
}

// The length must be that of the same points, as the walk spends length * t along them.
Vector3 ListExtensions::Lerp(const std::vector<Vector3>& points, float length, float t) {
  if (points.empty()) return Vector3::zero();
  if (t <= 0.0f || points.size() == 1) return points.front();
  if (t >= 1.0f) return points.back();
  float remaining = length * t;
  for (std::size_t i = 1; i < points.size(); ++i) {
    Vector3 segment = points[i] - points[i - 1];
    float s = segment.magnitude();
    if (remaining <= s) {
      // Nearly coincident points get a zero direction, which avoids dividing by a tiny length.
      Vector3 direction = s > 1e-5f ? segment / s : Vector3::zero();
      return points[i - 1] + direction * remaining;
    }
    remaining -= s;
  }
  throw std::runtime_error("");
}

}  // namespace tl
