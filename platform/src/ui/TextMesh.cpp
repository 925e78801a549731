#include "platform/ui/TextMesh.h"

#include <algorithm>

#include "../core/EngineImpl.h"
#include "platform/core/GameObject.h"

namespace tl {
namespace {

// Every label alive, in creation order.
std::vector<TextMesh*>& Labels() {
  static std::vector<TextMesh*> labels;
  return labels;
}

}  // namespace

TextMesh::TextMesh() { Labels().push_back(this); }

TextMesh::TextMesh(const TextMesh& other)
    : MonoBehaviour(other), text(other.text), color(other.color), fontSize(other.fontSize),
      characterSize(other.characterSize), anchor(other.anchor), alignment(other.alignment),
      fontStyle(other.fontStyle), lineSpacing(other.lineSpacing), offsetZ(other.offsetZ),
      tabSize(other.tabSize), richText(other.richText) {
  Labels().push_back(this);
}

TextMesh::~TextMesh() {
  auto& l = Labels();
  auto it = std::find(l.begin(), l.end(), this);
  if (it != l.end()) l.erase(it);
}

void TextMesh::CollectActive(std::vector<TextMesh*>& out) {
  out.clear();
  for (TextMesh* t : Labels()) {
    const GameObject* go = t->gameObjectPtr();
    if (go && go->activeInHierarchy() && !detail::EngineAccess::IsDestroying(go)) out.push_back(t);
  }
}

float TextMesh::lineHeight() const {
  int size = fontSize > 0 ? fontSize : kDefaultFontSize;
  return characterSize * static_cast<float>(size) / 10.0f * lineSpacing;
}

}  // namespace tl
