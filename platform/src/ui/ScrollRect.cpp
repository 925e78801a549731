/*
 * Scrolls a content rectangle behind a view by dragging, by inertia after release and by a
 * normalized position. Positions are compared in screen pixels, and MoveContentBy converts the
 * shift into the units of anchoredPosition. During a drag OnDrag moves the content while
 * LateUpdate measures its speed; after OnEndDrag, LateUpdate goes on with that speed until it
 * fades or Clamp holds the content back.
 */
#include "platform/ui/ScrollRect.h"

#include <cmath>

#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"

namespace tl {

Rect ScrollRect::viewRect() const {
  if (viewport) return viewport->screenRect();
  Ref<RectTransform> own = GetComponent<RectTransform>();
  return own ? own->screenRect() : Rect();
}

Vector2 ScrollRect::normalizedPosition() const {
  if (!content) return Vector2::zero();
  Rect c = content->screenRect(), v = viewRect();
  Vector2 out;
  // The distance that the content can travel. Content 500 wide in a view of 300 can travel 200;
  // with its left edge 50 left of the view's, out.x is 50 / 200 = 0.25. Content that fits reports
  // 0.
  float hx = c.width - v.width, hy = c.height - v.height;
  out.x = hx > 0.0f ? Mathf::Clamp01((v.x - c.x) / hx) : 0.0f;
  out.y = hy > 0.0f ? Mathf::Clamp01((v.y - c.y) / hy) : 0.0f;
  return out;
}

void ScrollRect::set_normalizedPosition(Vector2 n) {
  if (!content) return;
  Rect c = content->screenRect(), v = viewRect();
  Vector2 delta;
  float hx = c.width - v.width, hy = c.height - v.height;
  // The reverse of normalizedPosition: the wanted left edge minus the present one. An axis without
  // travel is not moved.
  if (hx > 0.0f) delta.x = (v.x - Mathf::Clamp01(n.x) * hx) - c.x;
  if (hy > 0.0f) delta.y = (v.y - Mathf::Clamp01(n.y) * hy) - c.y;
  Vector2 before = normalizedPosition();
  MoveContentBy(delta);
  // Setting the position it already has does not call the listeners.
  if (normalizedPosition() != before) onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::set_horizontalNormalizedPosition(float v) {
  set_normalizedPosition({v, normalizedPosition().y});
}
void ScrollRect::set_verticalNormalizedPosition(float v) {
  set_normalizedPosition({normalizedPosition().x, v});
}

void ScrollRect::MoveContentBy(Vector2 screenDelta) {
  if (!content) return;
  // Taken from ResolveFrame, which leaves out the content's own scale, because anchoredPosition is
  // in the parent's units. At a scale of 2, 30 pixels are 15 units.
  Vector2 scale = content->ResolveFrame().scale;
  if (scale.x != 0.0f) content->anchoredPosition.x += screenDelta.x / scale.x;
  if (scale.y != 0.0f) content->anchoredPosition.y += screenDelta.y / scale.y;
}

void ScrollRect::Clamp() {
  if (!content || movementType == MovementType::Unrestricted) return;
  Rect c = content->screenRect(), v = viewRect();
  Vector2 delta;
  // Larger content must cover the view; smaller content sits at the view's top-left.
  if (c.width > v.width) {
    if (c.xMin() > v.xMin())
      delta.x = v.xMin() - c.xMin();
    else if (c.xMax() < v.xMax())
      delta.x = v.xMax() - c.xMax();
  } else {
    delta.x = v.xMin() - c.xMin();
  }
  if (c.height > v.height) {
    if (c.yMin() > v.yMin())
      delta.y = v.yMin() - c.yMin();
    else if (c.yMax() < v.yMax())
      delta.y = v.yMax() - c.yMax();
  } else {
    // Screen y grows upwards here, so yMax is the top edge.
    delta.y = v.yMax() - c.yMax();
  }
  MoveContentBy(delta);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled()) return;
  dragging_ = true;
  velocity_ = Vector2::zero();
  lastPointer_ = e.position;
  // The starting point for the speed that LateUpdate measures.
  if (content) lastContentPos_ = content->anchoredPosition;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || !isActiveAndEnabled()) return;
  Vector2 d = e.position - lastPointer_;
  lastPointer_ = e.position;
  if (!horizontal) d.x = 0.0f;
  if (!vertical) d.y = 0.0f;
  Vector2 before = normalizedPosition();
  Vector2 beforePos = content ? content->anchoredPosition : Vector2::zero();
  MoveContentBy(d);
  Clamp();
  // Both are compared, since content that fits the view has the normalized position 0 wherever it
  // lies.
  if (content && (content->anchoredPosition != beforePos || normalizedPosition() != before))
    onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::OnEndDrag(PointerEventData&) {
  dragging_ = false;
  if (!inertia) velocity_ = Vector2::zero();
}

void ScrollRect::LateUpdate() {
  if (!content) return;
  // Unscaled time keeps scrolling alive while the game's time scale is 0.
  float dt = Time::unscaledDeltaTime();
  if (dt <= 0.0f) return;
  if (dragging_) {
    // The drag's speed, smoothed over the last frames (a pointer held still slows it down).
    Vector2 frameVelocity = (content->anchoredPosition - lastContentPos_) / dt;
    // At 60 frames a second about a sixth of the difference is taken over each frame; frames of
    // 0.1 seconds or longer take the new speed in full.
    velocity_ = velocity_ + (frameVelocity - velocity_) * Mathf::Clamp01(dt * 10.0f);
    lastContentPos_ = content->anchoredPosition;
    return;
  }
  if (velocity_ == Vector2::zero()) return;
  Vector2 beforePos = content->anchoredPosition;
  Vector2 before = normalizedPosition();
  content->anchoredPosition = beforePos + velocity_ * dt;
  Clamp();
  Vector2 moved = content->anchoredPosition - beforePos;
  // An axis that the clamp held back stops.
  if (std::abs(moved.x - velocity_.x * dt) > 1e-3f) velocity_.x = 0.0f;
  if (std::abs(moved.y - velocity_.y * dt) > 1e-3f) velocity_.y = 0.0f;
  // Raising the rate to dt makes the slowdown independent of the frame rate: a rate of 0.1 leaves
  // a tenth of the speed after one second.
  velocity_ = velocity_ * std::pow(decelerationRate, dt);
  // The decay alone would only creep towards zero, so a slow remainder is cut off.
  if (velocity_.magnitude() < 1.0f) velocity_ = Vector2::zero();
  if (content->anchoredPosition != beforePos || normalizedPosition() != before)
    onValueChanged.Invoke(normalizedPosition());
}

}  // namespace tl
