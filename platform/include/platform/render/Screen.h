#pragma once
// The drawing surface. Sizes are in pixels; screen points have (0, 0) at the bottom-left.
// The headless backend keeps a settable size (540 x 960 portrait by default); the window
// backend reports its window here.
#include "platform/math/Rect.h"

namespace tl {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

class Screen {
 public:
  static constexpr int kDefaultWidth = 540;
  static constexpr int kDefaultHeight = 960;
  static constexpr float kDefaultDpi = 320.0f;

  static int width();
  static int height();
  // The area not covered by notches or rounded corners; the whole screen unless set.
  static Rect safeArea();
  static float dpi();
  static ScreenOrientation orientation();

  // Changes the surface size. Sizes below 1 pixel are refused (std::invalid_argument).
  // The safe area follows the new size unless one was set explicitly.
  static void SetResolution(int width, int height, bool fullscreen = false);
  static bool fullScreen();
  static void SetSafeArea(Rect area);
  static void ClearSafeArea();
  static void SetDpi(float dpi);
  static void SetOrientation(ScreenOrientation orientation);

  // Back to the defaults (used between tests and at engine start).
  static void Reset();
};

}  // namespace tl
