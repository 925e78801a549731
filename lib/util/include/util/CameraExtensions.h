#pragma once
// Physics ray casts along the ray from a camera through a screen point.
#include <span>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/math/Mathf.h"
#include "platform/math/Vector3.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace tl {

class CameraExtensions {
 public:
  // queryTriggerInteraction: whether trigger colliders are hit.
  static bool ScreenPointToRaycast(const Ref<Camera>& camera, Vector3 pos, RaycastHit& hit,
                                   float maxDistance = Mathf::Infinity,
                                   int layerMask = Physics::AllLayers,
                                   bool queryTriggerInteraction = true) {
    return Physics::Raycast(camera->ScreenPointToRay(pos), hit, maxDistance, layerMask,
                            queryTriggerInteraction);
  }
  // Every hit, nearest first.
  static std::vector<RaycastHit> ScreenPointToRaycastAll(const Ref<Camera>& camera, Vector3 pos,
                                                         float maxDistance = Mathf::Infinity,
                                                         int layerMask = Physics::AllLayers,
                                                         bool queryTriggerInteraction = true) {
    return Physics::RaycastAll(camera->ScreenPointToRay(pos), maxDistance, layerMask,
                               queryTriggerInteraction);
  }
  // The nearest hits written into `results` (at most its size); returns how many.
  static int ScreenPointToRaycastNonAlloc(const Ref<Camera>& camera, Vector3 pos,
                                          std::span<RaycastHit> results,
                                          float maxDistance = Mathf::Infinity,
                                          int layerMask = Physics::AllLayers,
                                          bool queryTriggerInteraction = true) {
    return Physics::RaycastNonAlloc(camera->ScreenPointToRay(pos), results, maxDistance, layerMask,
                                    queryTriggerInteraction);
  }
};

}  // namespace tl
