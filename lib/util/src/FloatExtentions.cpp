/*
 * Formats durations given in seconds as text and supplies easing curves. Each formatter starts
 * from Split, which rounds to milliseconds once, so the units always agree with each other. The
 * variants with unit names share Worded, where an empty name folds that unit into the next smaller
 * one. The easing functions keep no state and map a progress from 0 to 1 onto the same range.
 */
#include "util/FloatExtentions.h"

#include <cmath>
#include <stdexcept>

#include "util/NumberFormat.h"

namespace tl {
namespace {

// A duration in seconds split into its components, after rounding to the nearest millisecond
// (halves away from zero). Components carry the sign of the duration.
struct TimeParts {
  std::int64_t days;
  std::int64_t hours;
  std::int64_t minutes;
  std::int64_t seconds;
  std::int64_t milliseconds;
};

TimeParts Split(float f) {
  if (std::isnan(f)) throw std::invalid_argument("time value is NaN");
  // Rounding before the split lets carries reach the larger units: 59.9996 becomes 60000 ms, so 1
  // minute and 0 seconds. 3661.5 gives 1 hour, 1 minute, 1 second and 500 ms.
  double ms = std::round(static_cast<double>(f) * 1000.0);
  // The range of a 100-nanosecond tick count, as durations elsewhere in the engine.
  constexpr double kMaxMilliseconds = 922337203685477.0;
  // Must come before the cast, which is undefined for a double outside the integer's range.
  // Infinity fails this test too.
  if (!(std::fabs(ms) <= kMaxMilliseconds)) throw std::overflow_error("time value out of range");
  auto total = static_cast<std::int64_t>(ms);
  return {total / 86400000, (total / 3600000) % 24, (total / 60000) % 60, (total / 1000) % 60,
          total % 1000};
}

// Appends one unit to a worded duration: "{0}{1}" for the first piece, "{0}{1:D2}{2}" after.
void AppendPiece(std::string& text, std::int64_t number, std::string_view word) {
  NumberFormat::AppendInteger(text, number, text.empty() ? 1 : 2);
  text += word;
}

// Writes units from days down to seconds. Zero units are skipped, so 3605 s gives hours and
// seconds only; isFull keeps the zeros that follow the first written unit.
std::string Worded(float f, std::string_view secondsStr, std::string_view minutesStr,
                   std::string_view hoursStr, std::string_view daysStr, bool isFull,
                   bool countdown) {
  TimeParts t = Split(f);
  std::string text;
  // A countdown without isFull ends at the first unit it writes, shown rounded up.
  auto write = [&](std::int64_t number, std::string_view word) {
    // For example, 3700 s counts down as 2 hours and nothing more.
    if (countdown && !isFull) {
      AppendPiece(text, number + 1, word);
      return true;
    }
    AppendPiece(text, number, word);
    return false;
  };
  if (daysStr.empty()) {
    // Unnamed days become hours: 1 day and 1 hour is written as 25 hours. Minutes and seconds take
    // over unnamed larger units the same way, so this must run before the smaller unit is tested.
    t.hours += 24 * t.days;
  } else if (t.days > 0) {
    if (write(t.days, daysStr)) return text;
  }
  if (hoursStr.empty()) {
    t.minutes += 60 * t.hours;
  } else if (t.hours > 0 || (isFull && !text.empty())) {
    if (write(t.hours, hoursStr)) return text;
  }
  if (minutesStr.empty()) {
    t.seconds += 60 * t.minutes;
  } else if (t.minutes > 0 || (isFull && !text.empty())) {
    if (write(t.minutes, minutesStr)) return text;
  }
  // Without a name for seconds the remainder is dropped, and a duration below the smallest named
  // unit gives an empty text.
  if (secondsStr.empty()) return text;
  // The test for an empty text makes a zero duration show its seconds instead of nothing.
  if (t.seconds > 0 || text.empty() || isFull)
    AppendPiece(text, countdown ? t.seconds + 1 : t.seconds, secondsStr);
  return text;
}

constexpr std::string_view kSecondsJ = "秒";
constexpr std::string_view kMinutesJ = "分";
constexpr std::string_view kHoursJ = "時間";
constexpr std::string_view kDaysJ = "日";

}  // namespace

// 3661.5 gives 01:01'01"500; the hour part appears only when it is above zero.
std::string FloatExtentions::ToTimeString(float f) {
  TimeParts t = Split(f);
  std::string text = NumberFormat::Format("{0:D2}'{1:D2}\"{2:D3}", t.minutes, t.seconds,
                                          t.milliseconds);
  if (t.hours > 0) text = NumberFormat::Format("{0:D2}:{1}", t.hours, text);
  return text;
}

std::string FloatExtentions::ToTimeString(float f, std::string_view secondsStr,
                                          std::string_view minutesStr, std::string_view hoursStr,
                                          std::string_view daysStr, bool isFull) {
  return Worded(f, secondsStr, minutesStr, hoursStr, daysStr, isFull, false);
}

std::string FloatExtentions::ToTimerString(float f) {
  TimeParts t = Split(f);
  std::string text = NumberFormat::Format("{0:D2}", t.seconds);
  // Zero minutes are still written when there are hours, so 3605 s reads 01:00:05 and not 01:05.
  if (t.minutes > 0 || t.hours > 0) text = NumberFormat::Format("{0:D2}:{1}", t.minutes, text);
  if (t.hours > 0) text = NumberFormat::Format("{0:D2}:{1}", t.hours, text);
  return text;
}

std::string FloatExtentions::ToTimerString(float f, std::string_view secondsStr,
                                           std::string_view minutesStr, std::string_view hoursStr,
                                           std::string_view daysStr, bool isFull) {
  return Worded(f, secondsStr, minutesStr, hoursStr, daysStr, isFull, true);
}

std::string FloatExtentions::ToTimeStringJ(float f, bool isFull) {
  return ToTimeString(f, kSecondsJ, kMinutesJ, kHoursJ, kDaysJ, isFull);
}

// The second is added before the split, so it carries: 59 s is shown as 1 minute and 00 seconds.
std::string FloatExtentions::ToTimerStringJ(float f) { return ToTimeStringJ(f + 1.0f, true); }

namespace {
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
float Sq(float x) { return x * x; }
}  // namespace

// None of the curves clamps t; keeping it within 0 to 1 is up to the caller.
float FloatExtentions::EaseInQuadratic(float t) { return t * t; }
float FloatExtentions::EaseOutQuadratic(float t) { return -t * (t - 2.0f); }
float FloatExtentions::EaseInOutQuadratic(float t) {
  float u = 2.0f * t;
  if (u < 1.0f) return u * u / 2.0f;
  // The second half mirrors the first about the middle: t = 0.25 gives 0.125 and t = 0.75 gives
  // 0.875.
  return -((u - 1.0f) * (u - 3.0f) - 1.0f) / 2.0f;
}
float FloatExtentions::EaseInCubic(float t) { return t * t * t; }
float FloatExtentions::EaseOutCubic(float t) {
  float s = t - 1.0f;
  return s * s * s + 1.0f;
}
float FloatExtentions::EaseInOutCubic(float t) {
  float u = 2.0f * t;
  if (u < 1.0f) return u * u * u / 2.0f;
  float s = u - 2.0f;
  return (s * s * s + 2.0f) / 2.0f;
}
float FloatExtentions::EaseInQuartic(float t) { return t * t * t * t; }
float FloatExtentions::EaseOutQuartic(float t) {
  float s = t - 1.0f;
  // An even power loses the sign of s, so it is subtracted from one, whereas the odd powers add
  // one. t = 0.5 gives 1 - 0.0625 = 0.9375.
  return -(s * s * s * s - 1.0f);
}
float FloatExtentions::EaseInOutQuartic(float t) {
  float u = 2.0f * t;
  if (u < 1.0f) return u * u * u * u / 2.0f;
  float s = u - 2.0f;
  return -(s * s * s * s - 2.0f) / 2.0f;
}
float FloatExtentions::EaseInQuintic(float t) { return t * t * t * t * t; }
float FloatExtentions::EaseOutQuintic(float t) {
  float s = t - 1.0f;
  return s * s * s * s * s + 1.0f;
}
float FloatExtentions::EaseInOutQuintic(float t) {
  float u = 2.0f * t;
  if (u < 1.0f) return u * u * u * u * u / 2.0f;
  float s = u - 2.0f;
  return (s * s * s * s * s + 2.0f) / 2.0f;
}
float FloatExtentions::EaseInSinusoidal(float t) { return 1.0f - std::cos(t * kHalfPi); }
float FloatExtentions::EaseOutSinusoidal(float t) { return std::sin(t * kHalfPi); }
float FloatExtentions::EaseInOutSinusoidal(float t) { return -(std::cos(t * kPi) - 1.0f) / 2.0f; }
// The circular curves take a root that turns into NaN once t is far enough outside 0 to 1, here
// beyond 1 in magnitude.
float FloatExtentions::EaseInCircular(float t) { return -(std::sqrt(1.0f - t * t) - 1.0f); }
float FloatExtentions::EaseOutCircular(float t) { return std::sqrt(1.0f - Sq(t - 1.0f)); }
float FloatExtentions::EaseInOutCircular(float t) {
  float u = 2.0f * t;
  if (u < 1.0f) return -(std::sqrt(1.0f - u * u) - 1.0f) / 2.0f;
  return (std::sqrt(1.0f - Sq(u - 2.0f)) + 1.0f) / 2.0f;
}

}  // namespace tl
