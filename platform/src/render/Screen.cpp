#include "platform/render/Screen.h"

#include <stdexcept>
#include <string>

namespace tl {
namespace {

struct ScreenState {
  int width = Screen::kDefaultWidth;
  int height = Screen::kDefaultHeight;
  bool fullscreen = false;
  bool hasSafeArea = false;
  Rect safeArea;
  float dpi = Screen::kDefaultDpi;
  ScreenOrientation orientation = ScreenOrientation::Portrait;
};

ScreenState& S() {
  static ScreenState s;
  return s;
}

}  // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
float Screen::dpi() { return S().dpi; }
bool Screen::fullScreen() { return S().fullscreen; }
ScreenOrientation Screen::orientation() { return S().orientation; }

Rect Screen::safeArea() {
  const ScreenState& s = S();
  if (s.hasSafeArea) return s.safeArea;
  return {0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.height)};
}

void Screen::SetResolution(int width, int height, bool fullscreen) {
  if (width < 1 || height < 1)
    throw std::invalid_argument("Screen::SetResolution: invalid size " + std::to_string(width) +
                                " x " + std::to_string(height));
  S().width = width;
  S().height = height;
  S().fullscreen = fullscreen;
}

void Screen::SetSafeArea(Rect area) {
  S().safeArea = area;
  S().hasSafeArea = true;
}

void Screen::ClearSafeArea() { S().hasSafeArea = false; }

void Screen::SetDpi(float dpi) {
  if (!(dpi > 0.0f)) throw std::invalid_argument("Screen::SetDpi: dpi must be positive");
  S().dpi = dpi;
}

void Screen::SetOrientation(ScreenOrientation orientation) { S().orientation = orientation; }

void Screen::Reset() { S() = ScreenState{}; }

}  // namespace tl
