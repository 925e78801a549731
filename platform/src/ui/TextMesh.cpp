/*
 * Gathers the live text meshes that sit on active objects and works out the height of a line. The
 * instances come from LiveList, and CollectActive filters them into the caller's vector.
 */
#include "platform/ui/TextMesh.h"

#include <algorithm>

#include "../core/EngineImpl.h"
#include "platform/core/GameObject.h"

namespace tl {
TextMesh::TextMesh() = default;

// A field added to the class must be added here as well, or copies get its default value.
TextMesh::TextMesh(const TextMesh& other)
    : MonoBehaviour(other), LiveList<TextMesh>(other), text(other.text), color(other.color),
      fontSize(other.fontSize), characterSize(other.characterSize), anchor(other.anchor),
      alignment(other.alignment), fontStyle(other.fontStyle), lineSpacing(other.lineSpacing),
      offsetZ(other.offsetZ), tabSize(other.tabSize), richText(other.richText) {}

TextMesh::~TextMesh() = default;

void TextMesh::CollectActive(std::vector<TextMesh*>& out) {
  out.clear();
  Collect(out);
  // The live list can also hold meshes on inactive objects or on ones being destroyed.
  out.erase(std::remove_if(out.begin(), out.end(),
                           [](TextMesh* t) {
                             const GameObject* go = t->gameObjectPtr();
                             return !go || !go->activeInHierarchy() ||
                                    detail::EngineAccess::IsDestroying(go);
                           }),
            out.end());
}

float TextMesh::lineHeight() const {
  // Zero or less selects the default size. With characterSize 1, fontSize 20 and lineSpacing 1 the
  // height is 2.
  int size = fontSize > 0 ? fontSize : kDefaultFontSize;
  return characterSize * static_cast<float>(size) / 10.0f * lineSpacing;
}

}  // namespace tl
