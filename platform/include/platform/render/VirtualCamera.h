#pragma once
// A virtual camera: a placement and lens that can drive the main camera. After LateUpdate
// the camera brain picks, among the virtual cameras that are enabled on active objects, the one
// with the highest Priority (on a tie, the one enabled most recently) and places the main
// camera: at Follow's position + followOffset when Follow is set (else at the virtual camera's
// own transform), turned towards LookAt when set (else with the virtual camera's rotation),
// with its field of view. A change of live camera cuts, or blends over
// CameraBrain::defaultBlend seconds of scaled time when that is above 0.
#include <cstdint>

#include "platform/core/MonoBehaviour.h"
#include "platform/core/Transform.h"

namespace tl {

class VirtualCamera : public MonoBehaviour {
 public:
  int Priority = 10;
  Ref<Transform> Follow;
  Ref<Transform> LookAt;
  Vector3 followOffset;
  float fieldOfView = 60.0f;

  VirtualCamera();
  VirtualCamera(const VirtualCamera& other);
  ~VirtualCamera() override;

  void OnEnable() override;

  // Where this camera would put the main camera now.
  Vector3 TargetPosition() const;
  Quaternion TargetRotation() const;
  std::uint64_t activationSerial() const noexcept { return activation_; }

 private:
  std::uint64_t activation_ = 0;
};

class CameraBrain {
 public:
  // The virtual camera that drives the main camera now (null when none is live).
  static Ref<VirtualCamera> ActiveVirtualCamera();
  // Blend time in seconds between two live virtual cameras (0: cut). Reset with the engine.
  static float defaultBlend();
  static void set_defaultBlend(float seconds);
  static bool IsBlending();
  // Places the main camera now (the engine does it every frame after LateUpdate).
  static void UpdateCamera();
};

}  // namespace tl
