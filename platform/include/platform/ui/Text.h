#pragma once
// A UI text drawn inside its rectangle.
#include <string>

#include "platform/ui/Graphic.h"
#include "platform/ui/TextAnchor.h"

namespace tl {

class Text : public Graphic {
 public:
  std::string text;
  int fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;
  FontStyle fontStyle = FontStyle::Normal;
  std::string font;  // font name; empty: the default font
  float lineSpacing = 1.0f;
  bool supportRichText = true;
  // Shrinks the font (down to resizeTextMinSize) until the text fits.
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
};

}  // namespace tl
