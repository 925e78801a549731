#include "flow/PlayerParams.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tl {

namespace {

// The general number format of a 32-bit float: the shortest text that reads back the same
// value, fixed notation for decimal exponents -5 ... 14, else d.dddE+xx.
std::string FormatGeneral(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "∞" : "-∞";
  if (v == 0.0f) return std::signbit(v) ? "-0" : "0";
  char buf[64];
  auto sci = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string s(buf, sci.ptr);
  auto e = s.find('e');
  int exponent = std::atoi(s.c_str() + e + 1);
  if (exponent >= -5 && exponent < 15) {
    auto fixed = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, fixed.ptr);
  }
  std::string mantissa = s.substr(0, e);
  char expBuf[16];
  int absExp = exponent < 0 ? -exponent : exponent;
  std::snprintf(expBuf, sizeof expBuf, "E%c%02d", exponent < 0 ? '-' : '+', absExp);
  return mantissa + expBuf;
}

}  // namespace

void PlayerParams::UpdateDPS() {
  if (interval != 0.0f) {
    dps = FormatGeneral(static_cast<float>(atk) / interval);
  } else {
    dps = "計測不要";
  }
}

}  // namespace tl
