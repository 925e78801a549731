#pragma once
// Placement of a UI element inside its parent rectangle. The anchors are fractions of the parent
// rectangle; sizeDelta is the element's size beyond the distance between its anchors;
// anchoredPosition places the pivot relative to the anchors' reference point. Units are canvas
// units (screen pixels divided by the canvas scale). The object's Transform localScale scales
// the element around its pivot and its localPosition (x, y) moves it further, in the parent's
// units; rotations are not modelled.
#include "platform/core/Component.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace tl {

class Canvas;

class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 sizeDelta{100.0f, 100.0f};
  Vector2 anchoredPosition{0.0f, 0.0f};

  // Edges relative to the anchors (lower-left and upper-right corner).
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  void set_offsetMin(Vector2 v);
  void set_offsetMax(Vector2 v);
  // Sets both anchors at once.
  void SetAnchors(Vector2 min, Vector2 max) {
    anchorMin = min;
    anchorMax = max;
  }
  // Stretches over the whole parent (anchors 0 … 1, no offsets).
  void StretchToParent();

  // The element's rectangle relative to its pivot, in canvas units: x, y is the lower-left
  // corner (e.g. (-50, -50, 100, 100) for a centred pivot).
  Rect rect() const;
  // The rectangle in screen pixels, (0, 0) at the bottom-left.
  Rect screenRect() const;
  // Screen point of the pivot.
  Vector2 screenPivot() const;
  bool ContainsScreenPoint(Vector2 screenPoint) const { return screenRect().Contains(screenPoint); }

  // The parent rectangle's size in canvas units (the screen for a root canvas).
  Vector2 parentSize() const;
  // The canvas this element is drawn on (nearest canvas among itself and its parents).
  Ref<Canvas> canvas() const;

  // Maps between this element's local coordinates (relative to its pivot, canvas units) and
  // the screen.
  Vector2 LocalToScreen(Vector2 local) const;
  Vector2 ScreenToLocal(Vector2 screen) const;

  // Resolved placement: the rectangle (in the parent's coordinate frame) and how that frame
  // maps to the screen (screen = origin + p * scale).
  struct Frame {
    Rect rect;         // in the frame's own units
    Vector2 pivotPos;  // pivot in the same units
    Vector2 origin;    // screen point of the units' (0, 0)
    Vector2 scale{1.0f, 1.0f};
    Vector2 ToScreen(Vector2 p) const {
      return {origin.x + p.x * scale.x, origin.y + p.y * scale.y};
    }
  };
  Frame ResolveFrame() const;
  // The frame in which children are laid out.
  Frame ChildFrame() const;
};

}  // namespace tl
