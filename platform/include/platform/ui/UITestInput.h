#pragma once
// Presses UI controls the way a player does: the pointer goes down at the centre of the control's
// screen rectangle and comes up a frame later, through the input injector and the event system.
#include "platform/math/Vector2.h"
#include "platform/ui/Button.h"

namespace tl {

class UITestInput {
 public:
  // Centre of the control's screen rectangle (std::invalid_argument for a null handle).
  static Vector2 ScreenPoint(const Ref<Selectable>& control);
  // Whether a press at the centre would reach the control: it is the click target of the
  // topmost graphic there and is interactable.
  static bool IsClickable(const Ref<Selectable>& control);
  // Whether a press at the centre would reach the control, interactable or not (a greyed-out
  // button that is on top is reached but does nothing).
  static bool IsReachable(const Ref<Selectable>& control);
  // Queues the press for the next frame and the release for the one after; returns the point.
  // Whatever is topmost there at that time takes the press.
  static Vector2 ClickButton(const Ref<Button>& button);
  static void Click(Vector2 screenPoint);
};

}  // namespace tl
