#pragma once
// Module ui: rect transforms, canvases and scalers, graphics, texts, images, buttons, toggles,
// sliders, scroll views, layout and the UI hit test. Uses core, math, render and input.
// The UI as a whole: hit test, draw list and layout, plus builders for scenes made in code.
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace tl {

class UI {
 public:
  // The topmost graphic with raycastTarget under the point, on a live canvas; null when none.
  static Ref<Graphic> HitTest(Vector2 screenPoint);
  // Every graphic with raycastTarget under the point, topmost first, appended to `out`.
  static void HitTestAll(Vector2 screenPoint, std::vector<Ref<Graphic>>& out);

  struct DrawItem {
    Ref<Graphic> graphic;
    Rect screenRect;
    Rect clipRect;  // scroll viewports above the graphic; the whole screen when none
    int canvasSortingOrder = 0;
    const Camera* camera = nullptr;  // the camera drawing its canvas behind its world; null: overlay
  };
  // Every live graphic of every live canvas, back to front: the canvases drawn by cameras (by
  // camera depth), then the overlays, each root canvas by sortingOrder, then hierarchy order
  // (later siblings and children on top).
  static std::vector<DrawItem> CollectGraphics();

  // Applies every live GridLayoutGroup (parents first).
  static void UpdateLayout();

  // Builders: objects with a RectTransform under `parent` (none: at the root).
  static Ref<Canvas> CreateCanvas(std::string name, Vector2 referenceResolution = {1080, 1920},
                                  float matchWidthOrHeight = 0.0f, int sortingOrder = 0);
  static Ref<RectTransform> CreateRect(std::string name, const Ref<Transform>& parent);
  template <class T>
  static Ref<T> Create(std::string name, const Ref<Transform>& parent) {
    Ref<RectTransform> rt = CreateRect(std::move(name), parent);
    return rt->gameObject()->AddComponent<T>();
  }
  // A button with an Image as its target graphic and a centred Text child.
  static Ref<Button> CreateButton(std::string name, const Ref<Transform>& parent,
                                  std::string label = {});
};

}  // namespace tl
