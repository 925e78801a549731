#pragma once
// What the event system tells a handler about the pointer.
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace tl {

class Graphic;
class Collider;

// The object found under the pointer: a UI graphic or a collider.
struct RaycastResult {
  Ref<GameObject> gameObject;
  Ref<Graphic> graphic;    // set for UI hits
  Ref<Collider> collider;  // set for physics hits
  float distance = 0.0f;   // along the camera ray; 0 for UI hits
  Vector3 worldPosition;
  Vector3 worldNormal;
  Vector2 screenPosition;

  bool isValid() const { return static_cast<bool>(gameObject); }
  void Clear() { *this = RaycastResult{}; }
};

class PointerEventData {
 public:
  enum class InputButton { Left = 0, Right = 1, Middle = 2 };

  int pointerId = 0;
  InputButton button = InputButton::Left;
  Vector2 position;       // current screen position, pixels from the bottom-left
  Vector2 delta;          // movement since the previous event of this pointer
  Vector2 pressPosition;  // where the current press began
  bool dragging = false;  // a drag has begun and not ended
  bool eligibleForClick = false;
  int clickCount = 0;
  float clickTime = 0.0f;  // unscaled time of the last click

  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;

  Ref<GameObject> pointerEnter;     // object the pointer is over (hover chain's bottom)
  Ref<GameObject> pointerPress;     // object that received the press (or takes the click)
  Ref<GameObject> rawPointerPress;  // object under the pointer at the press
  Ref<GameObject> pointerDrag;      // object that receives the drag events
  Ref<GameObject> pointerClick;     // object that received the last click

  bool IsPointerMoving() const { return delta.sqrMagnitude() > 0.0f; }
};

}  // namespace tl
