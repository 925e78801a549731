#pragma once
// Base of the components that change one property of their object from a start value to a
// target over an interval of scaled game time. Every frame the progress `lerp` grows by
// frame time × `speed`; `stepAction` applies the (eased) progress and `callback` runs once at the
// end. `lerp` 1 means idle. A new change replaces a running one and drops its callback.
#include <functional>

#include "platform/core/MonoBehaviour.h"
#include "presentation/EasingType.h"
#include "util/ActionExtensions.h"

namespace tl {

class SomethingTo : public MonoBehaviour {
 public:
  using Action = std::function<void()>;
  using FloatAction = std::function<void(float)>;

  float lerp = 1.0f;
  float speed = 1.0f;  // progress per second: 1 ÷ interval
  FloatAction stepAction = ActionExtensions::EmptyActionFloat;
  Action callback = ActionExtensions::EmptyAction;

  void Update() override;
  // Ends the change where it is: no final application, no callback.
  void Stop() { lerp = 1.0f; }
  bool IsRunning() const { return lerp < 1.0f; }

 protected:
  // Starts a change that applies progress through `apply` (wrapped by the easing curve). An
  // interval of 0 or less finishes in the next frame step.
  void Begin(FloatAction apply, float interval, Action cb, EasingType easing);
  // One frame of progress: what Update does with the given frame time.
  void Advance(float deltaTime);
};

}  // namespace tl
