/*
 * Keeps a number between two limits, shows it through the anchors of a fill and a handle, and lets
 * the pointer set it. A pointer position becomes a fraction from 0 to 1, then a value, and ends in
 * Set, as the other setters do. Set clamps the value, updates the visuals and then notifies.
 * Reading clamps too, so limits that change later also hold for the stored value.
 */
#include "platform/ui/Slider.h"

#include <cmath>

#include "platform/ui/RectTransform.h"

namespace tl {

float Slider::Clamp(float v) const {
  // NaN compares false with both limits, so it is replaced before clamping.
  if (std::isnan(v)) v = minValue;
  // The limits may be given in reverse order, so they are sorted for the clamp.
  float lo = Mathf::Min(minValue, maxValue), hi = Mathf::Max(minValue, maxValue);
  v = Mathf::Clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

float Slider::value() const {
  return Clamp(value_);
}
void Slider::set_value(float v) {
  Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
  Set(v, false);
}

float Slider::normalizedValue() const {
  if (minValue == maxValue) return 0.0f;
  // Also works with reversed limits: from 10 to 0, the value 7 gives -3 / -10 = 0.3. Equal limits
  // returned above, as they would divide by zero.
  return Mathf::Clamp01((value() - minValue) / (maxValue - minValue));
}

void Slider::set_normalizedValue(float v) {
  set_value(minValue + (maxValue - minValue) * Mathf::Clamp01(v));
}

void Slider::Set(float v, bool notify) {
  float before = value();
  value_ = Clamp(v);
  UpdateVisuals();
  // Comes last, so a listener finds the new value and visuals in place.
  if (notify && value_ != before) onValueChanged.Invoke(value_);
}

void Slider::UpdateVisuals() {
  float n = normalizedValue();
  bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
  if (fillRect) {
    // Starts from the present anchors so that the other axis keeps its own.
    Vector2 mn = fillRect->anchorMin, mx = fillRect->anchorMax;
    if (reverse) {
      // A reversed fill grows from the far end: n = 0.3 spans 0.7 to 1.
      mn[axis] = 1.0f - n;
      mx[axis] = 1.0f;
    } else {
      mn[axis] = 0.0f;
      mx[axis] = n;
    }
    fillRect->SetAnchors(mn, mx);
  }
  if (handleRect) {
    Vector2 mn = handleRect->anchorMin, mx = handleRect->anchorMax;
    mn[axis] = mx[axis] = reverse ? 1.0f - n : n;
    handleRect->SetAnchors(mn, mx);
  }
}

void Slider::SetFromPointer(Vector2 screenPoint) {
  // The area the value runs over: the handle's or the fill's parent, else the slider itself.
  Ref<RectTransform> area;
  Ref<RectTransform> part = handleRect ? handleRect : fillRect;
  if (part) {
    if (Ref<Transform> p = part->transform()->parent()) area = p->GetComponent<RectTransform>();
  }
  if (!area) area = GetComponent<RectTransform>();
  if (!area) return;
  Rect r = area->screenRect();
  int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
  float size = axis == 0 ? r.width : r.height;
  if (size <= 0.0f) return;
  // In an area that starts at 200 and is 400 wide, a pointer at 300 gives 0.25; from right to left
  // that becomes 0.75.
  float t = ((axis == 0 ? screenPoint.x - r.x : screenPoint.y - r.y)) / size;
  t = Mathf::Clamp01(t);
  if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1.0f - t;
  set_normalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  // The base class must see the press too, since it keeps the pressed state and its tint.
  Selectable::OnPointerDown(e);
  if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
  SetFromPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
  SetFromPointer(e.position);
}

}  // namespace tl
