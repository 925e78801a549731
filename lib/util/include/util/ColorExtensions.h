#pragma once
// Clamped colour arithmetic and hexadecimal colour codes.
#include <string>

#include "platform/math/Color.h"

namespace tl {

class ColorExtensions {
 public:
  static constexpr Color invisibleWhite{1.0f, 1.0f, 1.0f, 0.0f};

  // Component-wise sum, each component clamped to [0, 1].
  static Color Add(Color c1, Color c2);
  static Color AddR(Color c, float f);
  static Color AddG(Color c, float f);
  static Color AddB(Color c, float f);
  static Color AddA(Color c, float f);
  static Color SetR(Color c, float f);
  static Color SetG(Color c, float f);
  static Color SetB(Color c, float f);
  static Color SetA(Color c, float f);

  // "#RRGGBB" in upper case; alpha is not part of the code. NaN components count as 0.
  static std::string ToColorCode(Color c);
};

}  // namespace tl
