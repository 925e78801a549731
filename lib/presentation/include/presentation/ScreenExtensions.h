#pragma once
// Screen queries for adapting the interface to the screen's shape: narrow screens (longer side
// over shorter above 16.1 : 9), the safe area and its insets on a reference height of 1136,
// three notched phone resolutions, and switching the allowed rotations.
#include "platform/core/MonoBehaviour.h"
#include "platform/input/Input.h"
#include "platform/math/Rect.h"
#include "presentation/ScreenRotateState.h"
#include "presentation/SimpleDeviceOrientation.h"

namespace tl {

struct ScreenExtensions {
  static constexpr float kNarrowRatio = 1.7888889f;  // 16.1 / 9
  static constexpr float kReferenceHeight = 1136.0f;

  static bool IsNarrowScreen();
  static bool IsNarrowScreen(int width, int height);
  static bool HasSafeArea();
  static Rect GetSafeArea();
  static int GetSafeAreaTop();
  static int GetSafeAreaBottom();
  // The native display (through the host) is 1125 × 2436, 828 × 1792 or 1242 × 2688, either way.
  static bool IsiPhoneX();
  // Free allows all four rotations and leaves the setting alone; LandscapeOnly / PortraitOnly
  // allow only those two and, when the current setting is of the other kind, set the first of
  // them and, one frame later (a task on `behaviour`), automatic rotation.
  static void ChangeScreenRotateState(const Ref<MonoBehaviour>& behaviour, ScreenRotateState state);
  // 1, 2: Portrait; 3, 4: Landscape; else by the screen's shape (narrower than tall: Portrait).
  static SimpleDeviceOrientation DeviceOrientationToSimpleDeviceOrientation(DeviceOrientation o);
};

}  // namespace tl
