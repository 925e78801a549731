#pragma once
#include <memory>

#include "platform/anim/Animator.h"
#include "platform/core/Ref.h"

namespace tl {

class AnimatorExtensions {
 public:
  // The animator's first state behaviour of type T: func(behaviour) and true. False, with no
  // call, when there is none or the animator is gone.
  template <class T, class F>
  static bool FindBehaviour(const Ref<Animator>& animator, F&& func) {
    if (!animator) return false;
    std::shared_ptr<T> behaviour = animator->template GetBehaviour<T>();
    if (!behaviour) return false;
    func(behaviour);
    return true;
  }
};

}  // namespace tl
