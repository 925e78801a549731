// The screen query that asks the host for the native display.
#include <algorithm>

#include "presentation/ScreenExtensions.h"
#include "sound/NativeUtils.h"

namespace tl {

bool ScreenExtensions::IsiPhoneX() {
  const int w = NativeUtils::getWidth(), h = NativeUtils::getHeight();
  const int lo = std::min(w, h), hi = std::max(w, h);
  return (lo == 1125 && hi == 2436) || (lo == 828 && hi == 1792) || (lo == 1242 && hi == 2688);
}

}  // namespace tl
