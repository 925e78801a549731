/*
 * Holds the screen's process-wide state: the render resolution, the surface it is shown on, the
 * safe area, dpi and orientation. Resolution and surface size are separate; resizing the surface
 * rescales the resolution, while SetResolution leaves the surface alone. The safe area is worked
 * out on each request from whichever form was set last. An orientation change may turn the
 * surface, through a host callback if there is one. Setters check their arguments before storing
 * anything.
 */
#include "platform/render/Screen.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace tl {
namespace {

// Selects which field safeArea() reads: none, the fixed rectangle, or the insets.
enum class SafeMode { Whole, Rect, Insets };

struct ScreenState {
  int width = Screen::kDefaultWidth;
  int height = Screen::kDefaultHeight;
  int surfaceWidth = Screen::kDefaultWidth;
  int surfaceHeight = Screen::kDefaultHeight;
  bool fullscreen = false;
  SafeMode safeMode = SafeMode::Whole;
  Rect safeArea;
  float insets[4] = {0, 0, 0, 0};  // left, top, right, bottom in surface pixels
  float dpi = Screen::kDefaultDpi;
  ScreenOrientation orientation = ScreenOrientation::Portrait;
  bool rotate[4] = {true, true, true, true};  // portrait, upside down, landscape left, right
};

ScreenState& S() {
  static ScreenState s;
  return s;
}

// Kept apart from ScreenState, so Reset leaves an installed host in place.
ScreenHost& Host() {
  static ScreenHost h;
  return h;
}

void CheckSize(const char* what, int width, int height) {
  if (width < 1 || height < 1)
    throw std::invalid_argument(std::string(what) + ": invalid size " + std::to_string(width) +
                                " x " + std::to_string(height));
}

}  // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
float Screen::dpi() { return S().dpi; }
bool Screen::fullScreen() { return S().fullscreen; }
ScreenOrientation Screen::orientation() { return S().orientation; }
int Screen::surfaceWidth() { return S().surfaceWidth; }
int Screen::surfaceHeight() { return S().surfaceHeight; }

// Render pixels per surface pixel, measured on the width: 500 on a 1000 wide surface gives 0.5.
// CheckSize keeps the divisor at 1 or more.
float Screen::renderScale() {
  const ScreenState& s = S();
  return static_cast<float>(s.width) / static_cast<float>(s.surfaceWidth);
}

Rect Screen::safeArea() {
  const ScreenState& s = S();
  switch (s.safeMode) {
    // A fixed rectangle is returned as it was set and doesn't follow later size changes; insets
    // do.
    case SafeMode::Rect:
      return s.safeArea;
    case SafeMode::Insets: {
      const float sx = static_cast<float>(s.width) / s.surfaceWidth;
      const float sy = static_cast<float>(s.height) / s.surfaceHeight;
      const float l = s.insets[0], t = s.insets[1], r = s.insets[2], b = s.insets[3];
      // Insets that fit a larger surface may not fit after a resize: keep at least a pixel.
      const float w = std::max(1.0f, (s.surfaceWidth - l - r) * sx);
      const float h = std::max(1.0f, (s.surfaceHeight - t - b) * sy);
      // Insets are in surface pixels and the result in render pixels, with y counted up from the
      // bottom edge. A 1000 x 2000 surface rendered at 500 x 1000 with top 100 and bottom 40 gives
      // y = 20 and height (2000 - 140) * 0.5 = 930.
      return {l * sx, b * sy, w, h};
    }
    case SafeMode::Whole:
      break;
  }
  return {0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.height)};
}

void Screen::SetResolution(int width, int height, bool fullscreen) {
  CheckSize("Screen::SetResolution", width, height);
  ScreenState& s = S();
  s.width = width;
  s.height = height;
  s.fullscreen = fullscreen;
}

void Screen::SetSurfaceSize(int width, int height) {
  CheckSize("Screen::SetSurfaceSize", width, height);
  ScreenState& s = S();
  // An unchanged size returns early, so a resolution set by hand, larger than the surface or of
  // another shape, survives repeated reports of the same size.
  if (width == s.surfaceWidth && height == s.surfaceHeight) return;
  // Carries the render scale over to the new surface, capped at 1: 500 on a 1000 wide surface is
  // 0.5, so a new 800 x 600 surface renders at 400 x 300. It has to be computed before
  // surfaceWidth is overwritten.
  const double scale = std::min(1.0, static_cast<double>(s.width) / s.surfaceWidth);
  s.surfaceWidth = width;
  s.surfaceHeight = height;
  // The one factor serves both sides, so the resolution takes the new surface's shape. A tiny
  // surface could round to 0, hence the minimum of 1.
  s.width = std::max(1, static_cast<int>(std::lround(width * scale)));
  s.height = std::max(1, static_cast<int>(std::lround(height * scale)));
}

void Screen::SetSafeArea(Rect area) {
  S().safeArea = area;
  S().safeMode = SafeMode::Rect;
}

void Screen::SetSafeAreaInsets(float left, float top, float right, float bottom) {
  ScreenState& s = S();
  const float v[4] = {left, top, right, bottom};
  for (float x : v)
    if (!std::isfinite(x) || x < 0.0f)
      throw std::invalid_argument("safe area insets must be numbers of 0 or more");
  // Checked against the current surface only. The surface may shrink later, which is why
  // safeArea() has its own lower limit.
  if (left + right >= s.surfaceWidth || top + bottom >= s.surfaceHeight)
    throw std::invalid_argument(
        "safe area insets " + std::to_string(static_cast<int>(left)) + "," +
        std::to_string(static_cast<int>(top)) + "," + std::to_string(static_cast<int>(right)) +
        "," + std::to_string(static_cast<int>(bottom)) + " leave no area on a " +
        std::to_string(s.surfaceWidth) + " x " + std::to_string(s.surfaceHeight) + " screen");
  std::copy(v, v + 4, s.insets);
  s.safeMode = SafeMode::Insets;
}

void Screen::ClearSafeArea() { S().safeMode = SafeMode::Whole; }

void Screen::SetDpi(float dpi) {
  // Written as a negation so that NaN is refused too; dpi <= 0 would let it through.
  if (!(dpi > 0.0f)) throw std::invalid_argument("Screen::SetDpi: dpi must be positive");
  S().dpi = dpi;
}

// Stores the orientation in any case, then swaps the surface's sides if its shape doesn't match.
// On 1080 x 1920, LandscapeLeft asks for 1920 x 1080; PortraitUpsideDown changes nothing.
void Screen::SetOrientation(ScreenOrientation orientation) {
  ScreenState& s = S();
  s.orientation = orientation;
  const bool wantPortrait = orientation == ScreenOrientation::Portrait ||
                            orientation == ScreenOrientation::PortraitUpsideDown;
  const bool wantLandscape = orientation == ScreenOrientation::LandscapeLeft ||
                             orientation == ScreenOrientation::LandscapeRight;
  // A square counts as landscape here, so a portrait request gets past the next test and is
  // stopped by the square check after it.
  const bool isLandscape = s.surfaceWidth >= s.surfaceHeight;
  if (!(wantPortrait && isLandscape) && !(wantLandscape && !isLandscape)) return;
  if (s.surfaceWidth == s.surfaceHeight) return;  // a square fits both
  // With a host callback, the stored surface size isn't changed here; without one, SetSurfaceSize
  // applies the swap and rescales the resolution.
  if (Host().reshapeSurface)
    Host().reshapeSurface(s.surfaceHeight, s.surfaceWidth);
  else
    SetSurfaceSize(s.surfaceHeight, s.surfaceWidth);
}

bool Screen::autorotateToPortrait() { return S().rotate[0]; }
bool Screen::autorotateToPortraitUpsideDown() { return S().rotate[1]; }
bool Screen::autorotateToLandscapeLeft() { return S().rotate[2]; }
bool Screen::autorotateToLandscapeRight() { return S().rotate[3]; }
void Screen::SetAutorotateToPortrait(bool allowed) { S().rotate[0] = allowed; }
void Screen::SetAutorotateToPortraitUpsideDown(bool allowed) { S().rotate[1] = allowed; }
void Screen::SetAutorotateToLandscapeLeft(bool allowed) { S().rotate[2] = allowed; }
void Screen::SetAutorotateToLandscapeRight(bool allowed) { S().rotate[3] = allowed; }

void Screen::SetHost(ScreenHost host) { Host() = std::move(host); }
void Screen::ClearHost() { Host() = ScreenHost{}; }

void Screen::Reset() { S() = ScreenState{}; }

}  // namespace tl
