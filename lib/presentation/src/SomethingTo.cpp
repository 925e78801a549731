#include "presentation/SomethingTo.h"

#include <limits>

#include "platform/core/Time.h"

namespace tl {

void SomethingTo::Update() { Advance(Time::deltaTime()); }

void SomethingTo::Advance(float deltaTime) {
  if (!(lerp < 1.0f)) return;
  lerp += deltaTime * speed;
  // A NaN progress (an instant change in a frame of zero length) counts as finished.
  if (lerp < 1.0f) {
    stepAction(lerp);
    return;
  }
  lerp = 1.0f;
  stepAction(1.0f);
  // The callback may start the next change; keep the finished one's callback alive while it runs.
  Action done = callback;
  done();
}

void SomethingTo::Begin(FloatAction apply, float interval, Action cb, EasingType easing) {
  if (easing == EasingType::Smooth) {
    // The shared ease-in-out curve (flat ends from (0, 0) to (1, 1)) in closed form: 3p² − 2p³.
    stepAction = [apply = std::move(apply)](float p) { apply(p * p * (3.0f - 2.0f * p)); };
  } else {
    stepAction = std::move(apply);
  }
  callback = cb ? std::move(cb) : ActionExtensions::EmptyAction;
  speed = interval > 0.0f ? 1.0f / interval : std::numeric_limits<float>::infinity();
  lerp = 0.0f;
}

}  // namespace tl
