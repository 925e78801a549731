#pragma once
// A text label in the world (levels and HP above units). The text faces the camera at the
// object's position; its height in world units is characterSize × fontSize / 10 per line
// (fontSize 0 counts as 13, the default font size).
#include <string>
#include <vector>

#include "platform/core/LiveList.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/math/Color.h"
#include "platform/ui/TextAnchor.h"

namespace tl {

class TextMesh : public MonoBehaviour, public detail::LiveList<TextMesh> {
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

  TextMesh();
  TextMesh(const TextMesh& other);
  ~TextMesh() override;

  static constexpr int kDefaultFontSize = 13;
  // Height of one line in world units (before the object's scale).
  float lineHeight() const;

  // Fills `out` with the labels that Object::FindObjectsOfType<TextMesh>() returns (on an active
  // object that is not being destroyed), in the order they were created, from a list the labels
  // keep of themselves: no walk over every object of the scene.
  static void CollectActive(std::vector<TextMesh*>& out);
};

}  // namespace tl
