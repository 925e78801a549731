#pragma once
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/physics/Physics.h"

namespace tl {

class RaycastExtensions {
 public:
  // Hits inside a cone of half-angle coneAngle (degrees) around `direction`: a sphere of
  // maxRadius swept from origin - (0, 0, maxRadius) along `direction` for maxDistance, keeping,
  // in the sweep's order, the hits whose point lies strictly within coneAngle of `direction`
  // seen from `origin`.
  static std::vector<RaycastHit> ConeCastAll(Vector3 origin, Vector3 direction, float coneAngle,
                                             float maxRadius, float maxDistance, int layerMask);
};

}  // namespace tl
