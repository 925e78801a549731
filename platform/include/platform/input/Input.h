#pragma once
// Pointer and key state as the game reads it. State changes only at the input phase of a frame:
// what a backend or test injects between two frames becomes visible in the next one.
#include <cstdint>
#include <vector>

#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace tl {

enum class KeyCode : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,
  Alpha0 = 48,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  A = 97,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Delete = 127,
  UpArrow = 273,
  DownArrow,
  RightArrow,
  LeftArrow,
  F1 = 282,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  LeftShift = 304,
  LeftControl = 306,
  Mouse0 = 323,
  Mouse1,
  Mouse2,
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

// How the device is held, as the platform reports it.
enum class DeviceOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  FaceUp = 5,
  FaceDown = 6,
};

class Input {
 public:
  // Off: only the first finger down is reported; others are ignored until it lifts.
  static inline bool multiTouchEnabled = true;
  // The back key of the phone host.
  static constexpr KeyCode backKey = KeyCode::Escape;

  // Pointer position in screen pixels, (0, 0) at the bottom-left, z = 0.
  static Vector3 mousePosition();
  static bool mousePresent();
  // Button 0 is the primary pointer (left mouse button or the first finger).
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);

  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKey();
  static bool anyKeyDown();

  static int touchCount();
  static Touch GetTouch(int index);  // throws std::out_of_range for a bad index
  static bool touchSupported() { return true; }

  // One sample of the primary pointer, in the order it was injected.
  struct PointerSample {
    Vector2 position;
    bool pressed = false;
  };

  // Applies everything injected since the last frame. Called once per frame by the input
  // phase; returns the primary-pointer samples so that the event system can process each of them
  // (a press and release injected within one frame still make a click).
  static std::vector<PointerSample> BeginFrame();
  // The reported device orientation: the one set (a host, a test), else the screen's shape
  // (wider than tall or square: LandscapeLeft; taller: Portrait), as a desktop window has no
  // other sensor.
  static DeviceOrientation deviceOrientation();
  static void SetDeviceOrientation(DeviceOrientation orientation);
  static void ClearDeviceOrientation();

  // Back to no pointer, no keys, nothing pending (scene-independent test isolation).
  static void Reset();
};

}  // namespace tl
