#pragma once
// The drawing surface. Sizes are in pixels; screen points have (0, 0) at the bottom-left.
// The headless backend keeps a settable size (540 x 960 portrait by default); the window
// backend reports its window here.
//
// Two sizes are kept: the surface (the window, or the headless backend's pretend display) and
// the resolution drawn at, width() × height(). They are equal until the game asks for another
// resolution with SetResolution: a window then draws at that resolution and scales the picture
// up to the window, which is the render scale (renderScale(), width() ÷ surfaceWidth()). When
// the surface changes (the window is resized), the drawing resolution follows at the same
// render scale.
//
// Orientation settings follow the phone's model: orientation() is the setting (one orientation,
// or automatic rotation within the allowed autorotate… set). Setting a fixed orientation that
// disagrees with the surface's shape reshapes the surface (width and height swap); a surface
// wider than tall is landscape, a square one counts as landscape.
#include <functional>

#include "platform/math/Rect.h"

namespace tl {

enum class ScreenOrientation {
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  AutoRotation = 5,
};

// What a window backend does with the game's requests; headless there is none and the requests
// change the screen's state directly.
struct ScreenHost {
  // A new surface shape (width and height swapped by a forced orientation).
  std::function<void(int width, int height)> reshapeSurface;
};

class Screen {
 public:
  static constexpr int kDefaultWidth = 540;
  static constexpr int kDefaultHeight = 960;
  static constexpr float kDefaultDpi = 320.0f;

  static int width();
  static int height();
  // The area not covered by notches or rounded corners, in drawing pixels; the whole screen
  // unless set.
  static Rect safeArea();
  static float dpi();
  static ScreenOrientation orientation();

  // Asks to draw at width × height (the render resolution; never above the surface's size in
  // effect, see renderScale). Sizes below 1 pixel are refused (std::invalid_argument).
  static void SetResolution(int width, int height, bool fullscreen = false);
  static bool fullScreen();

  // The surface the frame is shown on, and the render scale (1: drawn at the surface's size).
  static int surfaceWidth();
  static int surfaceHeight();
  static float renderScale();
  // Backends: the surface as it is now. The drawing resolution follows at the same scale.
  static void SetSurfaceSize(int width, int height);

  // The safe area as an explicit rectangle in drawing pixels (tests, backends).
  static void SetSafeArea(Rect area);
  // The safe area as insets from the surface's edges, in surface pixels (a simulated notch):
  // it follows resizes and the render scale. Insets that are negative, not numbers, or that
  // leave no area (left + right ≥ width, top + bottom ≥ height) are refused with
  // std::invalid_argument naming them.
  static void SetSafeAreaInsets(float left, float top, float right, float bottom);
  static void ClearSafeArea();
  static void SetDpi(float dpi);

  static void SetOrientation(ScreenOrientation orientation);
  static bool autorotateToPortrait();
  static bool autorotateToPortraitUpsideDown();
  static bool autorotateToLandscapeLeft();
  static bool autorotateToLandscapeRight();
  static void SetAutorotateToPortrait(bool allowed);
  static void SetAutorotateToPortraitUpsideDown(bool allowed);
  static void SetAutorotateToLandscapeLeft(bool allowed);
  static void SetAutorotateToLandscapeRight(bool allowed);

  // Backends: how requests reach the window (none: headless).
  static void SetHost(ScreenHost host);
  static void ClearHost();

  // Back to the defaults (used between tests and at engine start). The host stays.
  static void Reset();
};

}  // namespace tl
