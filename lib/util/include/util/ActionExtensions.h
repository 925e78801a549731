#pragma once
// Shared do-nothing callbacks, the defaults of optional callbacks.
#include <functional>

namespace tl {

struct ActionExtensions {
  static inline const std::function<void()> EmptyAction = [] {};
  static inline const std::function<void(int)> EmptyActionInt = [](int) {};
  static inline const std::function<void(float)> EmptyActionFloat = [](float) {};
  static inline const std::function<void(bool)> EmptyActionBool = [](bool) {};
};

}  // namespace tl
