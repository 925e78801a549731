#pragma once
// A text label in the world (levels and HP above units). The text faces the camera at the
// object's position; its height in world units is characterSize × fontSize / 10 per line
// (fontSize 0 counts as 13, the default font size).
#include <string>

#include "platform/Color.h"
#include "platform/MonoBehaviour.h"
#include "platform/TextAnchor.h"

namespace tl {

class TextMesh : public MonoBehaviour {
 public:
  std::string text;
  Color color = Color::white();
  int fontSize = 0;
  float characterSize = 1.0f;
  TextAnchor anchor = TextAnchor::UpperLeft;
  TextAlignment alignment = TextAlignment::Left;
  FontStyle fontStyle = FontStyle::Normal;
  float lineSpacing = 1.0f;
  float offsetZ = 0.0f;
  int tabSize = 4;
  bool richText = true;

  static constexpr int kDefaultFontSize = 13;
  // Height of one line in world units (before the object's scale).
  float lineHeight() const;
};

}  // namespace tl
