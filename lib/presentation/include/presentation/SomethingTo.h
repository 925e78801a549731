#pragma once
// Base of the components that change one property of their object from a start value to a
// target over an interval of scaled game time. Every frame the progress `lerp` grows by
// frame time × `speed`; `stepAction` applies the (eased) progress and `callback` runs once at the
// end. `lerp` 1 means idle. A new change replaces a running one and drops its callback.
#include <functional>

#include "platform/core/MonoBehaviour.h"
#include "platform/core/Transform.h"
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
  // interval of 0 or less finishes in the next frame step. `apply` is the subclass's own small
  // callable (its `this`): kept as it is inside the step, without a function object around it,
  // so the step calls it directly and allocates nothing.
  template <class F>
  void Begin(F apply, float interval, Action cb, EasingType easing) {
    if (easing == EasingType::Smooth) {
      // The shared ease-in-out curve (flat ends from (0, 0) to (1, 1)) in closed form: 3p² − 2p³.
      stepAction = [apply](float p) { apply(p * p * (3.0f - 2.0f * p)); };
    } else {
      stepAction = apply;
    }
    Start(interval, std::move(cb));
  }
  // The object's transform, kept by Begin (an object keeps its transform for life): one lookup
  // less per frame for the changers that move, turn or scale.
  Transform* trn_ = nullptr;
  // One frame of progress: what Update does with the given frame time.
  void Advance(float deltaTime);

 private:
  // The rest of Begin: the callback, the kept transform, the speed, the progress from 0.
  void Start(float interval, Action cb);
};

}  // namespace tl
