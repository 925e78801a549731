#include "presentation/SomethingTo.h"

#include <limits>

#include "platform/core/Time.h"

namespace tl {

void SomethingTo::Update() {
  // Idle changers cost no clock lookup.
  if (lerp < 1.0f) Advance(Time::deltaTime());
}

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

void SomethingTo::Start(float interval, Action cb) {
  callback = cb ? std::move(cb) : ActionExtensions::EmptyAction;
  trn_ = gameObjectPtr()->transformPtr();
  speed = interval > 0.0f ? 1.0f / interval : std::numeric_limits<float>::infinity();
  lerp = 0.0f;
}

}  // namespace tl
