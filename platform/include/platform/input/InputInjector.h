#pragma once
// The only way input enters the engine: backends translate device events into these calls and
// tests script them. Everything injected takes effect at the next input phase.
#include "platform/input/Input.h"

namespace tl {

class InputInjector {
 public:
  // Moves the primary pointer and sets its pressed state. Several calls before one frame are
  // delivered in order.
  static void SetPointer(Vector2 screenPos, bool pressed);
  // The same, delivered framesLater frames after the next one (0: the next one), after
  // whatever SetPointer queues for that frame.
  static void SetPointerLater(Vector2 screenPos, bool pressed, int framesLater);
  // A key tap: down in the next frame, up in the one after.
  static void PressKey(KeyCode key);
  // Holding keys for backends with real key events.
  static void KeyDown(KeyCode key);
  static void KeyUp(KeyCode key);
  // Extra fingers (fingerId > 0) for multi-touch; finger 0 is the primary pointer and goes
  // through SetPointer.
  static void SetTouch(int fingerId, Vector2 screenPos, bool pressed);
};

}  // namespace tl
