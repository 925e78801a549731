/*
 * Approximates a cone cast by sweeping a sphere and keeping the hits whose direction from the
 * origin lies strictly within coneAngle of the axis, which makes coneAngle a half angle.
 */
#include "util/RaycastExtensions.h"

#include <algorithm>
#include <cmath>

namespace tl {
namespace {

float AngleDegrees(Vector3 from, Vector3 to) {
  float d = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (d < 1e-15f) return 0.0f;
  // Rounding can push the cosine slightly past 1, where acos would return NaN.
  return std::acos(std::clamp(Vector3::Dot(from, to) / d, -1.0f, 1.0f)) * 57.29578f;
}

}  // namespace

std::vector<RaycastHit> RaycastExtensions::ConeCastAll(Vector3 origin, Vector3 direction,
                                                       float coneAngle, float maxRadius,
                                                       float maxDistance, int layerMask) {
  std::vector<RaycastHit> hits = Physics::SphereCastAll(
      origin - Vector3(0, 0, maxRadius), maxRadius, direction, maxDistance, layerMask);
  std::vector<RaycastHit> kept;
  for (RaycastHit& hit : hits) {
    if (AngleDegrees(hit.point - origin, direction) < coneAngle) kept.push_back(std::move(hit));
  }
  return kept;
}

}  // namespace tl
