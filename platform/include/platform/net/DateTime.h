#pragma once
// A UTC point in time with millisecond precision, from 0001-01-01 to 9999-12-31.
// MinValue() is the earliest representable time; callers use it for "no time yet".
#include <chrono>
#include <compare>
#include <cstdint>
#include <string>

namespace tl {

class DateTime {
 public:
  constexpr DateTime() = default;  // MinValue()

  static constexpr std::int64_t kMinUnixMs = -62135596800000LL;  // 0001-01-01T00:00:00.000Z
  static constexpr std::int64_t kMaxUnixMs = 253402300799999LL;  // 9999-12-31T23:59:59.999Z

  static constexpr DateTime MinValue() { return DateTime(kMinUnixMs); }
  static constexpr DateTime MaxValue() { return DateTime(kMaxUnixMs); }
  // Values outside the representable range are clamped to it.
  static constexpr DateTime FromUnixMilliseconds(std::int64_t ms) {
    return DateTime(ms < kMinUnixMs ? kMinUnixMs : ms > kMaxUnixMs ? kMaxUnixMs : ms);
  }
  // Throws std::out_of_range for a field outside its calendar range.
  static DateTime FromUtc(int year, int month, int day, int hour = 0, int minute = 0,
                          int second = 0, int millisecond = 0);

  constexpr std::int64_t UnixMilliseconds() const { return unixMs_; }

  // "yyyy-MM-ddTHH:mm:ss.fffZ"
  std::string ToString() const;

  constexpr auto operator<=>(const DateTime&) const = default;
  constexpr std::chrono::milliseconds operator-(const DateTime& other) const {
    return std::chrono::milliseconds(unixMs_ - other.unixMs_);
  }
  constexpr DateTime operator+(std::chrono::milliseconds d) const {
    return FromUnixMilliseconds(unixMs_ + d.count());
  }
  constexpr DateTime operator-(std::chrono::milliseconds d) const {
    return FromUnixMilliseconds(unixMs_ - d.count());
  }

 private:
  constexpr explicit DateTime(std::int64_t unixMs) : unixMs_(unixMs) {}
  std::int64_t unixMs_ = kMinUnixMs;
};

}  // namespace tl
