#pragma once
#include "platform/anim/Animator.h"
#include "platform/core/MonoBehaviour.h"

namespace tl {

// The chest at the end of a lane; a group that reaches it opens it.
class Chest : public MonoBehaviour {
 public:
  int index = 0;
  Ref<Animator> _animator;

  Chest();
  void SetChest(int index) { this->index = index; }
  void DoOpen();
  // Whether the open animation has been started.
  bool IsOpen() const;

 private:
  int anim_Open;
};

}  // namespace tl
