#pragma once
// Module input: pointer and key state, injected input, pointer events and their handler
// interfaces. Uses core, math, physics and render (the camera ray); the UI's hit test is installed
// by the ui module, so input knows no UI type.
// Turns the pointer into events, in the input phase of every frame: the topmost UI graphic under
// the pointer takes it; otherwise a ray through the main camera picks the collider under it.
//
// Per press: enter (objects newly under the pointer), down, then — once the pointer has moved
// pixelDragThreshold pixels from the press — begin drag and a drag on every move; enter/exit
// follow the pointer while it is held; on release: up, click (released over the object that took
// the press, without a drag), drop, end drag, then exit. Up, drag and end drag go to the object
// that took the press, wherever the pointer is.
#include <string>

#include "platform/core/GameObject.h"
#include "platform/input/PointerEventData.h"

namespace tl {

class EventSystem {
 public:
  // Movement in pixels from the press position after which a drag begins.
  static inline int pixelDragThreshold = 10;
  // Layers that the camera ray sees.
  static inline int physicsEventMask = ~0;
  // While false, no pointer events are delivered (keys still are read).
  static inline bool sendPointerEvents = true;

  // Makes sure the event system runs in the input phase of the running engine. Called by the
  // input injector and by canvases, so any scene that receives input has it.
  static void EnsureInstalled();
  // One input phase: applies injected input and delivers the pointer events.
  static void Process();

  // The primary pointer's event data (valid between frames too).
  static const PointerEventData& pointerData();
  // True when the last raycast found a UI graphic under the pointer.
  static bool IsPointerOverGameObject();
  // Raycast at a screen point without delivering anything (UI first, then physics).
  static RaycastResult Raycast(Vector2 screenPosition);

  // The UI's hit test, installed by the UI module when a canvas wakes (input knows no UI type):
  // fills the result with the topmost UI graphic under the point and returns true, or returns
  // false. Without one, only colliders are hit.
  using UiRaycaster = bool (*)(Vector2 screenPosition, RaycastResult& result);
  static void SetUiRaycaster(UiRaycaster raycaster) { uiRaycaster_ = raycaster; }

  // Forgets the pointer state (engine reset).
  static void Reset();

 private:
  static inline UiRaycaster uiRaycaster_ = nullptr;
};

}  // namespace tl
