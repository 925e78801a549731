/*
 * Scales the canvas by width alone when the screen is narrow.
 */
#include "presentation/CanvasFitter.h"

#include "presentation/ScreenExtensions.h"

namespace tl {

void CanvasFitter::Awake() {
  if (canvasScaler && ScreenExtensions::IsNarrowScreen()) canvasScaler->matchWidthOrHeight = 0.0f;
}

}  // namespace tl
