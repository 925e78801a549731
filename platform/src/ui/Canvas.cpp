/*
 * Links UI hit tests to the event system when a canvas wakes, and answers questions about scale,
 * screen rectangle and camera. Nested canvases take scale and camera from the topmost canvas,
 * found by walking up the transform parents.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/Transform.h"
#include "platform/input/EventSystem.h"
#include "platform/render/Camera.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UI.h"

namespace tl {

namespace {
bool RaycastUI(Vector2 screenPosition, RaycastResult& result) {
  Ref<Graphic> g = UI::HitTest(screenPosition);
  // On a miss the result is left untouched.
  if (!g) return false;
  result.graphic = g;
  result.gameObject = g->gameObject();
  return true;
}
}  // namespace

void Canvas::Awake() {
  if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
  EventSystem::EnsureInstalled();
  EventSystem::SetUiRaycaster(&RaycastUI);
}

float Canvas::scaleFactor() const {
  if (!isRootCanvas()) {
    Ref<Canvas> root = rootCanvas();
    // Recurses only once, since the root has no canvas above it.
    return root ? root->scaleFactor() : 1.0f;
  }
  Ref<CanvasScaler> scaler = GetComponent<CanvasScaler>();
  if (scaler && scaler->enabled()) return scaler->ComputeScaleFactor();
  return 1.0f;
}

bool Canvas::isRootCanvas() const {
  // Starts at the parent, so the canvas does not count itself.
  for (const Transform* t = gameObjectPtr()->transformPtr()->parentPtr(); t; t = t->parentPtr())
    if (t->gameObjectPtr()->GetComponent<Canvas>()) return false;
  return true;
}

Ref<Canvas> Canvas::rootCanvas() const {
  Ref<Canvas> root(const_cast<Canvas*>(this));
  // Each canvas found higher up replaces the last, so the topmost wins; with none above, the
  // canvas is its own root.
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

Camera* Canvas::drawingCamera() const {
  if (!isRootCanvas()) {
    Ref<Canvas> root = rootCanvas();
    return root && root.Get() != this ? root->drawingCamera() : nullptr;
  }
  if (renderMode != RenderMode::ScreenSpaceCamera) return nullptr;
  Camera* c = worldCamera.Get();
  // A missing or disabled camera gives null, just as the other render modes do.
  return c && c->isActiveAndEnabled() ? c : nullptr;
}

}  // namespace tl
