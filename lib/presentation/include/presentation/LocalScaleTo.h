/*
 * Declares a timed change of local scale between two stored ends, built on SomethingTo. Apply is
 * handed a single float, so the ends are held in fields.
 */
#pragma once
// Changes the local scale of its object.
#include "platform/math/Vector3.h"
#include "presentation/SomethingTo.h"

namespace tl {

class LocalScaleTo : public SomethingTo {
 public:
  Vector3 fromLocalScale = Vector3::one();
  Vector3 targetLocalScale = Vector3::one();

  void ChangeLocalScale(Vector3 target, float interval, EasingType easing = EasingType::Linear);
  // The callback has its own overload, so an easing can be given without one.
  void ChangeLocalScale(Vector3 target, float interval, Action cb,
                        EasingType easing = EasingType::Linear);
  void ChangeLocalScale(Vector3 from, Vector3 target, float interval,
                        EasingType easing = EasingType::Linear);
  void ChangeLocalScale(Vector3 from, Vector3 target, float interval, Action cb,
                        EasingType easing = EasingType::Linear);

 private:
  void Apply(float e);
};

}  // namespace tl
