#pragma once
// A flag as a number.
namespace tl {

class BoolExtensions {
 public:
  static constexpr int ToInt(bool b) { return b ? 1 : 0; }
  static constexpr int ToIntPlusMinus(bool b) { return b ? 1 : -1; }
};

}  // namespace tl
