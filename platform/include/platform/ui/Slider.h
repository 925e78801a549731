#pragma once
// A value between minValue and maxValue, set by pressing or dragging along the slider. fillRect
// and handleRect (optional) follow the value.
#include "platform/ui/Selectable.h"
#include "platform/ui/PersistentCall.h"

namespace tl {

class RectTransform;

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
  using SliderEvent = PersistentEvent<float>;

  Direction direction = Direction::LeftToRight;
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  SliderEvent onValueChanged;

  // The value clamped to the current range (and rounded with wholeNumbers).
  float value() const;
  // Notifies onValueChanged when the value changes.
  void set_value(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void set_normalizedValue(float v);

  void OnPointerDown(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnInitializePotentialDrag(PointerEventData& eventData) override {}

  // Moves fillRect and handleRect to the value.
  void UpdateVisuals();

 private:
  float Clamp(float v) const;
  void Set(float v, bool notify);
  void SetFromPointer(Vector2 screenPoint);
  float value_ = 0.0f;
};

}  // namespace tl
