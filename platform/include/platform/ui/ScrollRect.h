#pragma once
// Scrolls `content` inside `viewport` by dragging. The viewport clips the content for the hit
// test. Elastic movement settles at once (it behaves as Clamped). With `inertia` the content
// goes on moving after a drag at the drag's last speed, slowing by `decelerationRate` per second
// (real time). The drag steps are virtual so that views built on this one can add to them.
#include "platform/core/LiveList.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/input/EventSystems.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"
#include "platform/ui/UIEvent.h"

namespace tl {

class RectTransform;

class ScrollRect : public MonoBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public detail::LiveList<ScrollRect> {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };
  using ScrollRectEvent = UIEvent<Vector2>;

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // none: this object's rectangle
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  ScrollRectEvent onValueChanged;
  bool inertia = true;
  float decelerationRate = 0.135f;  // fraction of the speed left after one second

  // Movement after a drag, in canvas units per second.
  Vector2 velocity() const { return velocity_; }
  void set_velocity(Vector2 v) { velocity_ = v; }
  // Ends the movement after a drag at once.
  void StopMovement() { velocity_ = Vector2::zero(); }
  bool isDragging() const { return dragging_; }

  // 0 … 1 per axis: (0, 0) shows the content's bottom-left, (0, 1) its top-left.
  Vector2 normalizedPosition() const;
  void set_normalizedPosition(Vector2 v);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void set_horizontalNormalizedPosition(float v);
  void set_verticalNormalizedPosition(float v);

  // Screen rectangle of the viewport.
  Rect viewRect() const;

  void OnInitializePotentialDrag(PointerEventData& eventData) override {}
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;
  void LateUpdate() override;  // the movement after a drag

 private:
  void MoveContentBy(Vector2 screenDelta);
  void Clamp();
  bool dragging_ = false;
  Vector2 lastPointer_;
  Vector2 velocity_;
  Vector2 lastContentPos_;
};

}  // namespace tl
