/*
 * Declares a timed change of world position on top of SomethingTo, with both ends of the move and
 * the creation position held as separate state.
 */
#pragma once
// Changes the world position of its object.
#include "platform/math/Vector3.h"
#include "presentation/SomethingTo.h"

namespace tl {

class MoveTo : public SomethingTo {
 public:
  Vector3 fromPosition;
  Vector3 targetPosition;
  Vector3 initializePosition;  // the world position when the component was created

  void Awake() override;
  Vector3 InitializePosition() const { return initializePosition; }

  void ChangePosition(Vector3 target, float interval, EasingType easing = EasingType::Linear);
  void ChangePosition(Vector3 target, float interval, Action cb,
                      EasingType easing = EasingType::Linear);
  // The second argument picks the overload: a Vector3 there makes the first one the start, a
  // number makes it the target.
  void ChangePosition(Vector3 from, Vector3 target, float interval,
                      EasingType easing = EasingType::Linear);
  void ChangePosition(Vector3 from, Vector3 target, float interval, Action cb,
                      EasingType easing = EasingType::Linear);

 private:
  void Apply(float e);
};

}  // namespace tl
