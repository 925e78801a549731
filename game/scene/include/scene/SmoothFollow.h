#pragma once
#include <vector>

#include "platform/core/MonoBehaviour.h"
#include "platform/math/Vector3.h"

namespace tl {

// What the run cameras follow and look at: a point that glides after `target` instead of
// jumping with it. While none of `cameras` is switched on it rests; when one comes on it starts
// from where the main camera stands now (minus `followOffset`), so the change of camera is a
// glide rather than a cut.
class SmoothFollow : public MonoBehaviour {
 public:
  Ref<Transform> target;
  std::vector<Ref<GameObject>> cameras;
  Vector3 followOffset;
  float sharpness = 2.5f;  // per second: the share of the way covered grows as 1 - e^(-k t)

  void LateUpdate() override;

 private:
  bool following_ = false;
};

}  // namespace tl
