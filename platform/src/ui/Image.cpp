/*
 * Reads the fill amount as 0 to 1, with NaN taken as 0.
 */
#include "platform/ui/Image.h"

#include <cmath>

namespace tl {

float Image::fill() const {
  return std::isnan(fillAmount) ? 0.0f : Mathf::Clamp01(fillAmount);
}

}  // namespace tl
