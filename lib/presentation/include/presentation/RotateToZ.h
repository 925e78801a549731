#pragma once
// Turns its object about its own z axis by an angle, from the rotation it has at the start.
#include "platform/math/Quaternion.h"
#include "presentation/SomethingTo.h"

namespace tl {

class RotateToZ : public SomethingTo {
 public:
  Quaternion fromQuaternion = Quaternion::identity();
  float targetAngle = 0.0f;  // degrees

  void ChangeRotation(float angle, float interval, EasingType easing = EasingType::Linear);
  void ChangeRotation(float angle, float interval, Action cb,
                      EasingType easing = EasingType::Linear);

 private:
  void Apply(float e);
};

}  // namespace tl
