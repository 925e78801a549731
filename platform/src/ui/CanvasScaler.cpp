/*
 * Derives the canvas scale from a fixed factor, the screen size against a reference resolution, or
 * the dpi, falling back to 1.
 */
#include "platform/ui/CanvasScaler.h"

#include <cmath>

#include "platform/render/Screen.h"

namespace tl {

float CanvasScaler::ComputeScaleFactor(float w, float h, float dpi) const {
  float s = 1.0f;
  switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize:
      s = scaleFactor;
      break;
    case ScaleMode::ScaleWithScreenSize: {
      // The negated tests also reject NaN, which a plain <= 0 would let through.
      if (!(referenceResolution.x > 0.0f) || !(referenceResolution.y > 0.0f)) return 1.0f;
      float rw = w / referenceResolution.x;
      float rh = h / referenceResolution.y;
      switch (screenMatchMode) {
        case ScreenMatchMode::MatchWidthOrHeight: {
          float t = Mathf::Clamp01(matchWidthOrHeight);
          // Blending logarithms lets opposite ratios cancel: rw 2 and rh 0.5 at t 0.5 give
          // exp2(0.5 - 0.5) = 1, not 1.25.
          s = std::exp2(std::log2(rw) * (1.0f - t) + std::log2(rh) * t);
          break;
        }
        case ScreenMatchMode::Expand:
          s = Mathf::Min(rw, rh);
          break;
        case ScreenMatchMode::Shrink:
          s = Mathf::Max(rw, rh);
          break;
      }
      break;
    }
    case ScaleMode::ConstantPhysicalSize:
      s = defaultSpriteDPI > 0.0f ? dpi / defaultSpriteDPI : 1.0f;
      break;
  }
  // A zero screen width makes log2 infinite and s 0 or NaN; both become 1 here.
  return std::isfinite(s) && s > 0.0f ? s : 1.0f;
}

float CanvasScaler::ComputeScaleFactor() const {
  return ComputeScaleFactor(static_cast<float>(Screen::width()),
                            static_cast<float>(Screen::height()), Screen::dpi());
}

}  // namespace tl
