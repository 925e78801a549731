/*
 * Answers questions about the screen's shape and safe area, and controls which rotations are
 * allowed. The queries read the screen anew on each call and keep nothing. ChangeScreenRotateState
 * changes the screen's settings, and when it has to turn the screen it needs a live behaviour to
 * carry the delayed second step.
 */
#include "presentation/ScreenExtensions.h"

#include <algorithm>

#include "platform/render/Screen.h"
#include "util/DeferredCalls.h"

namespace tl {

bool ScreenExtensions::IsNarrowScreen(int width, int height) {
  const float longer = static_cast<float>(std::max(width, height));
  const float shorter = static_cast<float>(std::min(width, height));
  // Dividing the longer side by the shorter makes the answer the same in portrait and landscape. A
  // side of zero gives false instead of a division by zero.
  return shorter > 0.0f && longer / shorter > kNarrowRatio;
}

bool ScreenExtensions::IsNarrowScreen() { return IsNarrowScreen(Screen::width(), Screen::height()); }

bool ScreenExtensions::HasSafeArea() {
  const Rect safe = Screen::safeArea();
  // Only the longer side is compared: a height of 2436 with a safe height of 2202 gives true.
  if (Screen::height() > Screen::width()) return Screen::height() != static_cast<int>(safe.height);
  return Screen::width() != static_cast<int>(safe.width);
}

Rect ScreenExtensions::GetSafeArea() { return Screen::safeArea(); }

int ScreenExtensions::GetSafeAreaTop() {
  const Rect s = Screen::safeArea();
  if (s.height <= 0.0f) return 0;
  // The strip beyond the safe area is measured against the safe height, then scaled to the
  // reference height. For a height of 2436, y 102 and safe height 2202, it is 132 / 2202, about
  // 0.06 of kReferenceHeight.
  return static_cast<int>((static_cast<float>(Screen::height()) - s.height - s.y) / s.height *
                          kReferenceHeight);
}

int ScreenExtensions::GetSafeAreaBottom() {
  const Rect s = Screen::safeArea();
  if (s.height <= 0.0f) return 0;
  // With the same numbers the strip below is 102 / 2202, about 0.046 of kReferenceHeight.
  return static_cast<int>(s.y / s.height * kReferenceHeight);
}

void ScreenExtensions::ChangeScreenRotateState(const Ref<MonoBehaviour>& behaviour,
                                               ScreenRotateState state) {
  const ScreenOrientation now = Screen::orientation();
  // A fixed orientation turns the screen, but it would also hold it there; going back to automatic
  // a frame later lets the allowed directions work again. Without a behaviour the fixed
  // orientation stays.
  auto thenAuto = [&] {
    if (behaviour)
      DeferredCalls::CallWaitForOneFrame(behaviour,
                                         [] { Screen::SetOrientation(ScreenOrientation::AutoRotation); });
  };
  switch (state) {
    case ScreenRotateState::Free:
      Screen::SetAutorotateToLandscapeLeft(true);
      Screen::SetAutorotateToLandscapeRight(true);
      Screen::SetAutorotateToPortrait(true);
      Screen::SetAutorotateToPortraitUpsideDown(true);
      break;
    case ScreenRotateState::LandscapeOnly:
      Screen::SetAutorotateToLandscapeLeft(true);
      Screen::SetAutorotateToLandscapeRight(true);
      Screen::SetAutorotateToPortrait(false);
      Screen::SetAutorotateToPortraitUpsideDown(false);
      // The flags alone do for a screen that is not in portrait. One that is must be turned
      // explicitly, because its present orientation is no longer allowed.
      if (now == ScreenOrientation::Portrait || now == ScreenOrientation::PortraitUpsideDown) {
        Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
        thenAuto();
      }
      break;
    case ScreenRotateState::PortraitOnly:
      Screen::SetAutorotateToLandscapeLeft(false);
      Screen::SetAutorotateToLandscapeRight(false);
      Screen::SetAutorotateToPortrait(true);
      Screen::SetAutorotateToPortraitUpsideDown(true);
      if (now == ScreenOrientation::LandscapeLeft || now == ScreenOrientation::LandscapeRight) {
        Screen::SetOrientation(ScreenOrientation::Portrait);
        thenAuto();
      }
      break;
  }
}

SimpleDeviceOrientation ScreenExtensions::DeviceOrientationToSimpleDeviceOrientation(
    DeviceOrientation o) {
  switch (o) {
    case DeviceOrientation::Portrait:
    case DeviceOrientation::PortraitUpsideDown:
      return SimpleDeviceOrientation::Portrait;
    case DeviceOrientation::LandscapeLeft:
    case DeviceOrientation::LandscapeRight:
      return SimpleDeviceOrientation::Landscape;
    // Flat, unknown and other readings name no side, so the screen's shape decides; a square
    // screen counts as landscape.
    default:
      return Screen::width() < Screen::height() ? SimpleDeviceOrientation::Portrait
                                                : SimpleDeviceOrientation::Landscape;
  }
}

}  // namespace tl
