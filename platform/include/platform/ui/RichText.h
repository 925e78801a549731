#pragma once
// Colour markup in label texts: "<color=#rrggbbaa>" … "</color>" (also "#rrggbb", "#rgb",
// "#rgba" and a few colour names), nested. Runs keep every character, so a run coloured fully
// transparent still takes its width in the line. Text that is not a well-formed colour tag is
// shown as it is.
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Color.h"

namespace tl {

struct RichTextRun {
  std::string text;
  Color color;
};

class RichText {
 public:
  // Splits `text` into runs of one colour; text outside any tag has `baseColor`. Adjacent runs
  // of the same colour are merged; empty runs are dropped.
  static std::vector<RichTextRun> Parse(std::string_view text, Color baseColor);
  // The text without its colour tags.
  static std::string Strip(std::string_view text);
  // "#rrggbbaa", "#rrggbb", "#rgba", "#rgb" or a colour name; false when it is none of them.
  static bool ParseColor(std::string_view value, Color& out);
};

}  // namespace tl
