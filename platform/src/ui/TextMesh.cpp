#include "platform/TextMesh.h"

namespace tl {

float TextMesh::lineHeight() const {
  int size = fontSize > 0 ? fontSize : kDefaultFontSize;
  return characterSize * static_cast<float>(size) / 10.0f * lineSpacing;
}

}  // namespace tl
