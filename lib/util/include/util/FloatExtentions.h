#pragma once
// Float helpers: clock and countdown texts, flooring to decimals, easing curves.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace tl {

class FloatExtentions {
 public:
  // The float one step above 2^-23.
  static constexpr float Epsilon = std::bit_cast<float>(0x34000001u);

  // 10^exponent as the nearest float: 0 below 1e-45, infinity above 1e38.
  static constexpr float PowerOfTen(std::int64_t exponent) {
    if (exponent < kMinPow) return 0.0f;
    if (exponent > kMaxPow) return std::numeric_limits<float>::infinity();
    return kPow10[exponent - kMinPow];
  }

  // ⌊f × 10^i⌋ × 10^-i in float, toward minus infinity. A scale beyond the float range leaves
  // f as it is (it has no digits that far out).
  static float Floor(float f, std::uint32_t i) {
    if (i == 0) return std::floor(f);
    float scaled = f * PowerOfTen(i);
    if (!std::isfinite(scaled)) return f;
    return std::floor(scaled) * PowerOfTen(-static_cast<std::int64_t>(i));
  }

  // "mm'ss\"fff", with "hh:" in front when the hours are above 0 (days are not shown).
  static std::string ToTimeString(float f);
  // Worded duration, e.g. "1時間05分": an empty word folds that unit into the next smaller one.
  static std::string ToTimeString(float f, std::string_view secondsStr,
                                  std::string_view minutesStr = "", std::string_view hoursStr = "",
                                  std::string_view daysStr = "", bool isFull = false);
  // Countdown clock: "ss", "mm:ss" or "hh:mm:ss".
  static std::string ToTimerString(float f);
  // Worded countdown: the started unit is shown rounded up.
  static std::string ToTimerString(float f, std::string_view secondsStr,
                                   std::string_view minutesStr, std::string_view hoursStr,
                                   std::string_view daysStr, bool isFull = true);
  static std::string ToTimeStringJ(float f, bool isFull = false);
  static std::string ToTimerStringJ(float f);

  static float EaseInQuadratic(float t);
  static float EaseOutQuadratic(float t);
  static float EaseInOutQuadratic(float t);
  static float EaseInCubic(float t);
  static float EaseOutCubic(float t);
  static float EaseInOutCubic(float t);
  static float EaseInQuartic(float t);
  static float EaseOutQuartic(float t);
  static float EaseInOutQuartic(float t);
  static float EaseInQuintic(float t);
  static float EaseOutQuintic(float t);
  static float EaseInOutQuintic(float t);
  static float EaseInSinusoidal(float t);
  static float EaseOutSinusoidal(float t);
  static float EaseInOutSinusoidal(float t);
  static float EaseInCircular(float t);
  static float EaseOutCircular(float t);
  static float EaseInOutCircular(float t);

 private:
  static constexpr std::int64_t kMinPow = -45;
  static constexpr std::int64_t kMaxPow = 38;
  static constexpr float kPow10[] = {
      1e-45f, 1e-44f, 1e-43f, 1e-42f, 1e-41f, 1e-40f, 1e-39f, 1e-38f, 1e-37f, 1e-36f,
      1e-35f, 1e-34f, 1e-33f, 1e-32f, 1e-31f, 1e-30f, 1e-29f, 1e-28f, 1e-27f, 1e-26f,
      1e-25f, 1e-24f, 1e-23f, 1e-22f, 1e-21f, 1e-20f, 1e-19f, 1e-18f, 1e-17f, 1e-16f,
      1e-15f, 1e-14f, 1e-13f, 1e-12f, 1e-11f, 1e-10f, 1e-9f,  1e-8f,  1e-7f,  1e-6f,
      1e-5f,  1e-4f,  1e-3f,  1e-2f,  1e-1f,  1e0f,   1e1f,   1e2f,   1e3f,   1e4f,
      1e5f,   1e6f,   1e7f,   1e8f,   1e9f,   1e10f,  1e11f,  1e12f,  1e13f,  1e14f,
      1e15f,  1e16f,  1e17f,  1e18f,  1e19f,  1e20f,  1e21f,  1e22f,  1e23f,  1e24f,
      1e25f,  1e26f,  1e27f,  1e28f,  1e29f,  1e30f,  1e31f,  1e32f,  1e33f,  1e34f,
      1e35f,  1e36f,  1e37f,  1e38f,
  };
};

}  // namespace tl
