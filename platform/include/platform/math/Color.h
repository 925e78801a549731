/*
 * Holds colours in two forms: floats for arithmetic and blending, bytes for compact storage. The
 * float operators work channel by channel, alpha included, and do not clamp, so a sum or a scaled
 * colour can leave 0 ... 1. Range is enforced only on conversion to Color32, where ToByte clamps
 * before it rounds.
 */
#pragma once
#include <cstdint>

#include "platform/math/Mathf.h"

namespace tl {

// RGBA colour, each channel a float in 0 ... 1.
struct Color {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color yellow() { return {1, 0.921568632f, 0.0156862754f, 1}; }
  static constexpr Color cyan() { return {0, 1, 1, 1}; }
  static constexpr Color magenta() { return {1, 0, 1, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
  static constexpr Color grey() { return {0.5f, 0.5f, 0.5f, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }

  static Color Lerp(Color x, Color y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }
  // A factor outside 0 ... 1 extrapolates past x or y, so the result can hold channels out of
  // range; Lerp clamps the factor first.
  static Color LerpUnclamped(Color x, Color y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
  }

  friend Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
  friend Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
  // Multiplies alpha as well: tinting with an alpha of 0.5 halves the opacity.
  friend Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
  friend Color operator*(Color x, float d) { return {x.r * d, x.g * d, x.b * d, x.a * d}; }
  friend Color operator/(Color x, float d) { return {x.r / d, x.g / d, x.b / d, x.a / d}; }
  // Exact comparison without tolerance; colours that went through arithmetic may differ in the
  // last bits.
  friend bool operator==(Color x, Color y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
  }
};

// 8-bit-per-channel colour.
struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  constexpr Color32() = default;
  constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_)
      : r(r_), g(g_), b(b_), a(a_) {}
  // Explicit because precision is lost: 0.5 becomes byte 128, which ToColor turns into about
  // 0.502.
  explicit Color32(Color c)
      : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}
  Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
  friend bool operator==(Color32, Color32) = default;

 private:
  static std::uint8_t ToByte(float v) {
    // The clamp must come before the cast, since a float beyond the byte range has no defined
    // conversion. Halves go to the even neighbour: 0.5 * 255 = 127.5 gives 128.
    return static_cast<std::uint8_t>(Mathf::Round(Mathf::Clamp01(v) * 255.0f));
  }
};

}  // namespace tl
