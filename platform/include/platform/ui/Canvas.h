#pragma once
// The root of a UI tree, drawn over the screen. Its rectangle is the whole screen in canvas units;
// an inactive canvas (object or component) shows and receives nothing.
#include "platform/core/MonoBehaviour.h"
#include "platform/math/Rect.h"

namespace tl {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public MonoBehaviour {
 public:
  // Every mode is drawn as a screen overlay by this engine.
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  // Root canvases are drawn in ascending order; the higher one is on top.
  int sortingOrder = 0;

  void Awake() override;

  // Screen pixels per canvas unit: the CanvasScaler's on this object, else 1.
  float scaleFactor() const;
  bool isRootCanvas() const;
  Ref<Canvas> rootCanvas() const;
  // The canvas rectangle in screen pixels.
  Rect pixelRect() const;
  Ref<RectTransform> rectTransform() const;
};

}  // namespace tl
