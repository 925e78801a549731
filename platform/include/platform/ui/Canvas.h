#pragma once
// The root of a UI tree. Its rectangle is the whole screen in canvas units; an inactive canvas
// (object or component) shows and receives nothing.
#include "platform/core/LiveList.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/math/Rect.h"
#include "platform/render/Camera.h"

namespace tl {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public MonoBehaviour, public detail::LiveList<Canvas> {
 public:
  // ScreenSpaceOverlay: drawn over everything. ScreenSpaceCamera with a worldCamera: drawn by
  // that camera right after it clears, behind everything in its world (a backdrop); without a
  // camera, or while the camera is off, drawn as an overlay. WorldSpace: drawn as an overlay.
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> worldCamera;
  // Root canvases of one camera, and the overlays, are drawn in ascending order; the higher one
  // is on top. Every camera's canvases lie under every overlay.
  int sortingOrder = 0;

  void Awake() override;

  // Screen pixels per canvas unit: the CanvasScaler's on this object, else 1.
  float scaleFactor() const;
  bool isRootCanvas() const;
  Ref<Canvas> rootCanvas() const;
  // The canvas rectangle in screen pixels.
  Rect pixelRect() const;
  Ref<RectTransform> rectTransform() const;
  // The camera that draws this canvas (its root's) behind its world; null when it is an overlay.
  Camera* drawingCamera() const;
};

}  // namespace tl
