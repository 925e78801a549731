/*
 * Works out where UI rectangles lie from anchors, size, pivot and scale. ResolveFrame gives an
 * element's rectangle in its parent's units; for this it asks ParentFrame, which calls ChildFrame
 * on the nearest ancestor with a RectTransform and so recurses up to the root canvas or the
 * screen. ChildFrame adds the element's own scale, and the conversions to and from screen points
 * go through it. Results are not stored, so a query sees the current fields but walks up the tree
 * again.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"

namespace tl {
namespace {

// A canvas nested in another one gives null and is laid out like an ordinary element.
Canvas* RootCanvasOn(const GameObject* go) {
  Ref<Canvas> c = go->GetComponent<Canvas>();
  return c && c->isRootCanvas() ? c.Get() : nullptr;
}

RectTransform::Frame ScreenFrame() {
  RectTransform::Frame f;
  f.rect =
      Rect(0.0f, 0.0f, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  return f;
}

// The frame of the nearest ancestor with a RectTransform; the screen when there is none.
RectTransform::Frame ParentFrame(const RectTransform& rt) {
  const Transform* t = rt.gameObjectPtr()->transformPtr()->parentPtr();
  for (; t; t = t->parentPtr()) {
    // Ancestors without a RectTransform are passed over, so their position and scale have no
    // effect on the layout.
    if (Ref<RectTransform> p = t->gameObjectPtr()->GetComponent<RectTransform>())
      return p->ChildFrame();
  }
  return ScreenFrame();
}

}  // namespace

Vector2 RectTransform::offsetMin() const {
  return anchoredPosition - Vector2::Scale(sizeDelta, pivot);
}

Vector2 RectTransform::offsetMax() const {
  return anchoredPosition + Vector2::Scale(sizeDelta, Vector2::one() - pivot);
}

void RectTransform::set_offsetMin(Vector2 v) {
  // Moves the lower-left corner and keeps the upper-right one. With size 100, pivot 0.5 and
  // position 0, offsetMin is -50; setting it to -30 gives size 80 and position 10, and offsetMax
  // is still 50.
  Vector2 offset = v - offsetMin();
  sizeDelta -= offset;
  anchoredPosition += Vector2::Scale(offset, Vector2::one() - pivot);
}

void RectTransform::set_offsetMax(Vector2 v) {
  Vector2 offset = v - offsetMax();
  sizeDelta += offset;
  // The lower-left corner stays fixed here, so the position moves by the pivot's share of the
  // growth.
  anchoredPosition += Vector2::Scale(offset, pivot);
}

void RectTransform::StretchToParent() {
  anchorMin = Vector2::zero();
  anchorMax = Vector2::one();
  sizeDelta = Vector2::zero();
  anchoredPosition = Vector2::zero();
}

Rect RectTransform::rect() const {
  Rect r = ResolveFrame().rect;
  // Measured from the pivot, which is at (0, 0): a width of 100 with pivot.x 0.25 starts at -25.
  return Rect(-pivot.x * r.width, -pivot.y * r.height, r.width, r.height);
}

RectTransform::Frame RectTransform::ResolveFrame() const {
  // A root canvas takes its size from the screen and ignores its own anchors. At a scale factor of
  // 2, a screen 1920 pixels wide becomes 960 units, and f.scale turns units back into pixels.
  if (Canvas* canvas = RootCanvasOn(gameObjectPtr())) {
    float s = canvas->scaleFactor();
    Frame f;
    f.rect = Rect(0.0f, 0.0f, static_cast<float>(Screen::width()) / s,
                  static_cast<float>(Screen::height()) / s);
    f.pivotPos = Vector2::Scale(f.rect.size(), pivot);
    f.scale = Vector2(s, s);
    return f;
  }
  Frame parent = ParentFrame(*this);
  Rect pr = parent.rect;
  Vector2 aMin{pr.x + pr.width * anchorMin.x, pr.y + pr.height * anchorMin.y};
  Vector2 aMax{pr.x + pr.width * anchorMax.x, pr.y + pr.height * anchorMax.y};
  // With both anchors at one point the size is sizeDelta itself. Between stretched anchors
  // sizeDelta is added to the span: anchors 0 to 1 in a parent 400 wide with sizeDelta -20 give
  // 380.
  Vector2 size = aMax - aMin + sizeDelta;
  Frame f;
  // The Transform's local position moves the element too (in the parent's units), so that
  // position changes of the object show on screen.
  Vector3 lp = gameObjectPtr()->transformPtr()->localPosition();
  f.pivotPos = aMin + Vector2::Scale(aMax - aMin, pivot) + anchoredPosition + Vector2{lp.x, lp.y};
  f.rect = Rect(f.pivotPos - Vector2::Scale(size, pivot), size);
  f.origin = parent.origin;
  // The element's own scale is left out here, since anchoredPosition is in the parent's units;
  // ChildFrame applies it.
  f.scale = parent.scale;
  return f;
}

RectTransform::Frame RectTransform::ChildFrame() const {
  Frame f = ResolveFrame();
  // The canvas scale factor is already in the frame, so the object's localScale is not applied as
  // well.
  if (RootCanvasOn(gameObjectPtr())) return f;
  // Scaling keeps the pivot in place: with the pivot at 100, ls 0.5 and a parent scale of 1, the
  // origin moves by 50, and 50 + 0.5 * 100 is 100 again.
  Vector3 ls3 = gameObjectPtr()->transformPtr()->localScale();
  Vector2 ls{ls3.x, ls3.y};
  // p -> parentOrigin + parentScale * (pivot + (p - pivot) * ls)
  f.origin = f.origin + Vector2::Scale(f.scale, f.pivotPos - Vector2::Scale(f.pivotPos, ls));
  // Comes after the origin, which needs the scale without ls.
  f.scale = Vector2::Scale(f.scale, ls);
  return f;
}

Rect RectTransform::screenRect() const {
  Frame f = ChildFrame();
  Vector2 a = f.ToScreen(f.rect.min());
  Vector2 b = f.ToScreen(f.rect.max());
  // A negative scale swaps the two corners, so they are sorted again.
  return Rect::MinMaxRect(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Max(a.x, b.x),
                          Mathf::Max(a.y, b.y));
}

Vector2 RectTransform::screenPivot() const {
  Frame f = ChildFrame();
  return f.ToScreen(f.pivotPos);
}

Vector2 RectTransform::parentSize() const {
  if (RootCanvasOn(gameObjectPtr())) return ScreenFrame().rect.size();
  return ParentFrame(*this).rect.size();
}

Ref<Canvas> RectTransform::canvas() const {
  return GetComponentInParent<Canvas>(true);
}

Vector2 RectTransform::LocalToScreen(Vector2 local) const {
  Frame f = ChildFrame();
  return f.ToScreen(f.pivotPos + local);
}

Vector2 RectTransform::ScreenToLocal(Vector2 screen) const {
  Frame f = ChildFrame();
  // A zero scale squeezes the element to a line or a point, so there is no way back to a local
  // position.
  if (f.scale.x == 0.0f || f.scale.y == 0.0f) return Vector2::zero();
  return Vector2((screen.x - f.origin.x) / f.scale.x, (screen.y - f.origin.y) / f.scale.y) -
         f.pivotPos;
}

}  // namespace tl
