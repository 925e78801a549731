// The tweened changers of one property each.
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/math/Mathf.h"
#include "presentation/ImageColorTo.h"
#include "presentation/LocalScaleTo.h"
#include "presentation/MoveTo.h"
#include "presentation/RotateTo.h"
#include "presentation/RotateToZ.h"

namespace tl {

// ImageColorTo

void ImageColorTo::Awake() { image = GetComponent<Image>(); }

// Runs once per step with the progress. A channel going from 0.2 to 1.0 is at 0.2 + 0.8 × 0.25 =
// 0.4 when e is 0.25.
void ImageColorTo::Apply(float e) {
  if (image) image->color = fromColor + (targetColor - fromColor) * Mathf::Clamp01(e);
}

// Sets the colour without ending a running change, whose next step writes over it; call Stop first
// if the colour has to stay.
void ImageColorTo::ChangeColor(Color target) {
  if (image) image->color = target;
}

void ImageColorTo::ChangeColor(Color target, float interval, Action cb) {
  // White only fills the field when there is no image; Apply then draws nothing, but the callback
  // still runs at the end.
  fromColor = image ? image->color : Color::white();
  targetColor = target;
  Begin([this](float e) { Apply(e); }, interval, std::move(cb), EasingType::Linear);
}

void ImageColorTo::ChangeColor(Color from, Color target, float interval, Action cb) {
  // Shows the start colour right away instead of waiting for the first step.
  if (image) image->color = from;
  fromColor = from;
  targetColor = target;
  Begin([this](float e) { Apply(e); }, interval, std::move(cb), EasingType::Linear);
}

// LocalScaleTo

void LocalScaleTo::Apply(float e) {
  // trn_ is set by Begin, so Apply may only run as the step of a change that was begun.
  trn_->set_localScale(fromLocalScale +
                                 (targetLocalScale - fromLocalScale) * Mathf::Clamp01(e));
}

// The overloads without a start value read the present scale at the call, so a change begun
// halfway through another goes on from where the object is.
void LocalScaleTo::ChangeLocalScale(Vector3 target, float interval, EasingType easing) {
  ChangeLocalScale(gameObjectPtr()->transformPtr()->localScale(), target, interval, ActionExtensions::EmptyAction,
                   easing);
}
void LocalScaleTo::ChangeLocalScale(Vector3 target, float interval, Action cb,
                                    EasingType easing) {
  ChangeLocalScale(gameObjectPtr()->transformPtr()->localScale(), target, interval, std::move(cb), easing);
}
void LocalScaleTo::ChangeLocalScale(Vector3 from, Vector3 target, float interval,
                                    EasingType easing) {
  ChangeLocalScale(from, target, interval, ActionExtensions::EmptyAction, easing);
}
void LocalScaleTo::ChangeLocalScale(Vector3 from, Vector3 target, float interval, Action cb,
                                    EasingType easing) {
  // The step captures only `this` and reads both ends from these fields, so they must be set
  // before Begin. Overwriting them is fine because Begin also replaces the running change.
  fromLocalScale = from;
  targetLocalScale = target;
  Begin([this](float e) { Apply(e); }, interval, std::move(cb), easing);
}

// MoveTo

void MoveTo::Awake() { initializePosition = gameObjectPtr()->transformPtr()->position(); }

// Works on world positions, unlike the local scale above. From x 2 to x 10, progress 0.5 puts the
// object at x 6.
void MoveTo::Apply(float e) {
  trn_->set_position(fromPosition + (targetPosition - fromPosition) * Mathf::Clamp01(e));
}

void MoveTo::ChangePosition(Vector3 target, float interval, EasingType easing) {
  ChangePosition(gameObjectPtr()->transformPtr()->position(), target, interval, ActionExtensions::EmptyAction,
                 easing);
}
void MoveTo::ChangePosition(Vector3 target, float interval, Action cb, EasingType easing) {
  ChangePosition(gameObjectPtr()->transformPtr()->position(), target, interval, std::move(cb), easing);
}
void MoveTo::ChangePosition(Vector3 from, Vector3 target, float interval, EasingType easing) {
  ChangePosition(from, target, interval, ActionExtensions::EmptyAction, easing);
}
// The other overloads end here. The object does not move to `from` at the call but with the first
// step.
void MoveTo::ChangePosition(Vector3 from, Vector3 target, float interval, Action cb,
                            EasingType easing) {
  fromPosition = from;
  targetPosition = target;
  Begin([this](float e) { Apply(e); }, interval, std::move(cb), easing);
}

// RotateTo

void RotateTo::Apply(float e) {
  // Blends between two orientations, so the target says where to end and not how far to turn;
  // RotateToZ takes an angle instead.
  trn_->set_rotation(
      Quaternion::Lerp(fromQuaternion, targetQuaternion, Mathf::Clamp01(e)));
}

void RotateTo::ChangeRotation(Quaternion target, float interval, EasingType easing) {
  ChangeRotation(target, interval, ActionExtensions::EmptyAction, easing);
}
void RotateTo::ChangeRotation(Quaternion target, float interval, Action cb, EasingType easing) {
  // There is no overload with a start rotation: the turn begins at the rotation the object has
  // now.
  fromQuaternion = gameObjectPtr()->transformPtr()->rotation();
  targetQuaternion = target;
  Begin([this](float e) { Apply(e); }, interval, std::move(cb), easing);
}

// RotateToZ

void RotateToZ::Apply(float e) {
  // The turn is rebuilt from the start rotation each step, so rounding errors do not add up.
  // Multiplying on the right turns about the object's own z axis. The angle is scaled before the
  // quaternion is made, so whole turns count: 720 at progress 0.25 is a turn of 180 degrees.
  trn_->set_rotation(
      fromQuaternion * Quaternion::AngleAxis(Mathf::Clamp01(e) * targetAngle, Vector3::forward()));
}

void RotateToZ::ChangeRotation(float angle, float interval, EasingType easing) {
  ChangeRotation(angle, interval, ActionExtensions::EmptyAction, easing);
}
void RotateToZ::ChangeRotation(float angle, float interval, Action cb, EasingType easing) {
  // The angle is relative to this rotation, so two finished calls with 90 turn the object by 180
  // in total.
  fromQuaternion = gameObjectPtr()->transformPtr()->rotation();
  targetAngle = angle;
  Begin([this](float e) { Apply(e); }, interval, std::move(cb), easing);
}

}  // namespace tl
