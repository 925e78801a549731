#include "platform/Canvas.h"

#include "platform/CanvasScaler.h"
#include "platform/EventSystem.h"
#include "platform/RectTransform.h"
#include "platform/Transform.h"

namespace tl {

void Canvas::Awake() {
  if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
  EventSystem::EnsureInstalled();
}

float Canvas::scaleFactor() const {
  if (!isRootCanvas()) {
    Ref<Canvas> root = rootCanvas();
    return root ? root->scaleFactor() : 1.0f;
  }
  Ref<CanvasScaler> scaler = GetComponent<CanvasScaler>();
  if (scaler && scaler->enabled()) return scaler->ComputeScaleFactor();
  return 1.0f;
}

bool Canvas::isRootCanvas() const {
  for (const Transform* t = gameObjectPtr()->transformPtr()->parentPtr(); t; t = t->parentPtr())
    if (t->gameObjectPtr()->GetComponent<Canvas>()) return false;
  return true;
}

Ref<Canvas> Canvas::rootCanvas() const {
  Ref<Canvas> root(const_cast<Canvas*>(this));
  for (const Transform* t = gameObjectPtr()->transformPtr()->parentPtr(); t; t = t->parentPtr())
    if (Ref<Canvas> c = t->gameObjectPtr()->GetComponent<Canvas>()) root = c;
  return root;
}

Rect Canvas::pixelRect() const {
  Ref<RectTransform> rt = rectTransform();
  return rt ? rt->screenRect() : Rect();
}

Ref<RectTransform> Canvas::rectTransform() const {
  return GetComponent<RectTransform>();
}

}  // namespace tl
