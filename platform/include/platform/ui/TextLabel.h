#pragma once
// The text package's labels: a UI label drawn on a canvas and a label placed in the world. Both
// offer the same text interface (text, colour, size, colour markup), so code that writes a
// number or a caption works with either.
#include <string>
#include <string_view>

#include "platform/math/Color.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMesh.h"

namespace tl {

class UiLabel : public Text {
 public:
  const std::string& GetText() const { return text; }
  void SetText(std::string_view value) { text.assign(value); }
  Color GetColor() const { return color; }
  void SetColor(Color value) { color = value; }
};

class WorldLabel : public TextMesh {
 public:
  const std::string& GetText() const { return text; }
  void SetText(std::string_view value) { text.assign(value); }
  Color GetColor() const { return color; }
  void SetColor(Color value) { color = value; }
};

}  // namespace tl
