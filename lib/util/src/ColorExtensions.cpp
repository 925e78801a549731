/*
 * Adjusts colour channels and writes a colour as hex text. Every edit funnels through Clamp01, so
 * a changed channel ends in 0 to 1 while the untouched ones are passed on as they are.
 */
#include "util/ColorExtensions.h"

#include <cmath>

#include "util/NumberFormat.h"

namespace tl {
namespace {

float Clamp01(float v) {
  // NaN fails both comparisons below and would otherwise pass through unclamped into the integer
  // conversion.
  if (std::isnan(v)) return 0.0f;
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Nearest of 0 ... 255, halves to the even neighbour.
std::uint32_t Channel(float v) { return static_cast<std::uint32_t>(std::nearbyint(Clamp01(v) * 255.0f)); }

}  // namespace

Color ColorExtensions::Add(Color c1, Color c2) {
  return {Clamp01(c1.r + c2.r), Clamp01(c1.g + c2.g), Clamp01(c1.b + c2.b), Clamp01(c1.a + c2.a)};
}

Color ColorExtensions::AddR(Color c, float f) { return SetR(c, c.r + f); }
Color ColorExtensions::AddG(Color c, float f) { return SetG(c, c.g + f); }
Color ColorExtensions::AddB(Color c, float f) { return SetB(c, c.b + f); }
Color ColorExtensions::AddA(Color c, float f) { return SetA(c, c.a + f); }

Color ColorExtensions::SetR(Color c, float f) {
  c.r = Clamp01(f);
  return c;
}
Color ColorExtensions::SetG(Color c, float f) {
  c.g = Clamp01(f);
  return c;
}
Color ColorExtensions::SetB(Color c, float f) {
  c.b = Clamp01(f);
  return c;
}
Color ColorExtensions::SetA(Color c, float f) {
  c.a = Clamp01(f);
  return c;
}

// Alpha is left out. For (1, 0.5, 0) the channels are 255, 128 and 0, the sum is 1FF8000 in hex,
// and the result is #FF8000.
std::string ColorExtensions::ToColorCode(Color c) {
  const std::uint32_t v = (1u << 24) + Channel(c.r) * 65536u + Channel(c.g) * 256u + Channel(c.b);
  std::string hex = NumberFormat::Format("{0:X}", v);
  hex[0] = '#';  // the leading 1 of 2^24 keeps six digits after it
  return hex;
}

}  // namespace tl
