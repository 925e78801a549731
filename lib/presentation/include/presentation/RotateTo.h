#pragma once
// Changes the world rotation of its object (normalised linear interpolation).
#include "platform/math/Quaternion.h"
#include "presentation/SomethingTo.h"

namespace tl {

class RotateTo : public SomethingTo {
 public:
  Quaternion fromQuaternion = Quaternion::identity();
  Quaternion targetQuaternion = Quaternion::identity();

  void ChangeRotation(Quaternion target, float interval, EasingType easing = EasingType::Linear);
  void ChangeRotation(Quaternion target, float interval, Action cb,
                      EasingType easing = EasingType::Linear);

 private:
  void Apply(float e);
};

}  // namespace tl
