#pragma once
#include "platform/core/GameObject.h"

namespace tl {

// The persistent start-up object: created once before the first scene loads, it survives every
// scene load and carries the long-lived managers. Also sets the frame rate and the touch mode.
class DontDestroyObject {
 public:
  static constexpr const char* kName = "DontDestroyObject";
  // Creates it (once per engine; later calls return the existing one).
  static Ref<GameObject> Create();
};

}  // namespace tl
