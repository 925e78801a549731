/*
 * Turns the reported device orientation into one that agrees with the screen's shape, and tells
 * listeners when it or the screen size changes. Start records the first state and raises the
 * events once; Update compares the current state with that record. When nothing has changed,
 * Update also judges the native display and may force its orientation. The stored size and
 * orientation feed the next judgement, so they must be updated together.
 */
#include "presentation/DeviceOrientationChecker.h"

#include "platform/render/Screen.h"
#include "presentation/ScreenExtensions.h"
#include "sound/NativeUtils.h"

namespace tl {

// The screen's shape outranks the sensor: LandscapeLeft reported on a 1080x1920 screen gives
// Portrait. A square screen counts as wide.
tl::DeviceOrientation DeviceOrientationChecker::Judge(tl::DeviceOrientation reported, int w,
                                                      int h) const {
  using O = tl::DeviceOrientation;
  const bool wide = w >= h;
  switch (reported) {
    case O::Portrait:
    case O::LandscapeLeft:
      return wide ? O::LandscapeLeft : O::Portrait;
    case O::PortraitUpsideDown:
      return wide ? O::LandscapeLeft : O::PortraitUpsideDown;
    case O::LandscapeRight:
      return wide ? O::LandscapeRight : O::Portrait;
    case O::Unknown:
    case O::FaceUp:
    case O::FaceDown:
      // A flat or unknown reading does not tell which way is up, so the last answer stands while
      // the size is unchanged. Without this, laying a device down in LandscapeRight would switch
      // it to LandscapeLeft.
      if (deviceOrientation != O::Unknown && w == screenWidth && h == screenHeight)
        return deviceOrientation;
      return wide ? O::LandscapeLeft : O::Portrait;
  }
  return reported;  // a value beyond the known ones, unchanged
}

void DeviceOrientationChecker::Start() {
  if (ScreenExtensions::IsNarrowScreen()) {
    for (std::size_t i = 0; i < canvasScalerArray.size(); ++i) {
      if (!canvasScalerArray[i]) continue;
      // The match array may be shorter than the scaler array: a missing or negative entry means
      // kDefaultMatch.
      const float m = i < autoMatchArray.size() ? autoMatchArray[i] : -1.0f;
      canvasScalerArray[i]->matchWidthOrHeight = m < 0.0f ? kDefaultMatch : m;
    }
  }
  screenWidth = Screen::width();
  screenHeight = Screen::height();
  deviceOrientation = Judge(Input::deviceOrientation(), screenWidth, screenHeight);
  RaiseEvents();
}

void DeviceOrientationChecker::Update() {
  using O = tl::DeviceOrientation;
  const int w = Screen::width(), h = Screen::height();
  const O judged = Judge(Input::deviceOrientation(), w, h);
  if (judged != deviceOrientation || w != screenWidth || h != screenHeight) {
    // Stored before RaiseEvents, which reads deviceOrientation for the camera view and the events.
    deviceOrientation = judged;
    screenWidth = w;
    screenHeight = h;
    RaiseEvents();
    return;
  }
  const O native = Judge(Input::deviceOrientation(), NativeUtils::getWidth(), NativeUtils::getHeight());
  if (native == judged) return;
  if (native == O::Portrait || native == O::PortraitUpsideDown)
    NativeUtils::forceOrientationPortrait();
  else
    NativeUtils::forceOrientationLandscape();
}

void DeviceOrientationChecker::RaiseEvents() {
  using O = tl::DeviceOrientation;
  const O o = deviceOrientation;
  const bool portrait = o == O::Portrait || o == O::PortraitUpsideDown;
  const bool landscape = o == O::LandscapeLeft || o == O::LandscapeRight;
  if (ScreenExtensions::IsNarrowScreen()) {
    // Fractions of a long side of 812 units: portrait leaves 34 units before the view and 44 after
    // it (812 - 34 - 734), landscape leaves 64 at both ends.
    const Rect view = portrait ? Rect(0.0f, 34.0f / 812.0f, 1.0f, 734.0f / 812.0f)
                               : Rect(64.0f / 812.0f, 0.0f, 684.0f / 812.0f, 1.0f);
    if (portrait || landscape)
      for (const Ref<Camera>& cam : cameraArray)
        if (cam) cam->rect = view;
  }
  onChangeDeviceOrientation.Invoke(o);
  if (portrait)
    onChangeToDeviceOrientationPortrait.Invoke(o);
  else if (landscape)
    onChangeToDeviceOrientationLandscape.Invoke(o);
}

}  // namespace tl
