#pragma once
#include "platform/core/GameObject.h"

namespace tl {

// The persistent start-up object: made once per app start from its template (registered in the
// asset catalogue under "DontDestroyObject"), it survives every scene load and carries the
// long-lived managers, SoundManager and VibrationManager.
class DontDestroyObject {
 public:
  static constexpr const char* kName = "DontDestroyObject";
  // The inactive template with the managers (made once per engine).
  static Ref<GameObject> Template();
  // Runs the start-up hook and returns the persistent object.
  static Ref<GameObject> Create();
};

}  // namespace tl
