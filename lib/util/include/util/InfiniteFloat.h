#pragma once
// Big-number value type: a float mantissa `value` times 10^`index`, for counts that outgrow
// every built-in type while keeping float precision.
//
// Normal form after every operation: zero is (0, 0); magnitudes of at least 1 have
// 1 <= |value| < 1000 and an index that is 0 or a positive multiple of 3; magnitudes below 1
// have 1 <= |value| < 10 and a negative index. Within three of either end of the index range
// the mantissa keeps the digits that the index cannot take, instead of the index wrapping.
#include <array>
#include <bit>
#include <climits>
#include <compare>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "util/FloatExtentions.h"

namespace tl {

struct InfiniteFloat {
  // The two data members of the serialised form.
  float value = 0.0f;
  std::int64_t index = 0;

  // Suffix of index 3k in the short-scale text.
  static const std::array<std::string, 6> unit;
  // Unit of 10^(4g) in the Japanese grouping text.
  static const std::array<std::string, 13> unitC;

  constexpr InfiniteFloat() = default;
  // value × 10^index: the index is first split into a multiple of three and a remainder that
  // scales the mantissa, then normalised.
  explicit InfiniteFloat(float value, std::int64_t index = 0);
  // Signed integers convert to float first.
  template <std::signed_integral T>
  explicit InfiniteFloat(T v, std::int64_t index = 0)
      : InfiniteFloat(static_cast<float>(v), index) {}
  // Unsigned integers keep their leading digits: divided by 1000 while above 10^9.
  template <std::unsigned_integral T>
  requires(!std::same_as<T, bool>) explicit InfiniteFloat(T v)
      : InfiniteFloat(FromULong(static_cast<std::uint64_t>(v))) {}
  // A double is split in double precision, so values beyond the float range keep their size.
  explicit InfiniteFloat(double v);

  // Normalises the pair as it is (no split of the index).
  static InfiniteFloat CreateInstance(float value, std::int64_t index = 0) {
    if (IsNormalForm(value, index)) [[likely]] {
      InfiniteFloat r;
      r.value = value;
      r.index = index;
      return r;
    }
    return Normalised(value, index);
  }
  static InfiniteFloat Zero() { return {}; }
  static InfiniteFloat One() { return CreateInstance(1.0f, 0); }

  float Value() const { return value; }
  std::int64_t Index() const { return index; }
  void Reset() {
    value = 0.0f;
    index = 0;
  }

  InfiniteFloat Pow(int p) const;
  InfiniteFloat Pow(float p) const;  // Exp(Log(x) × p)
  InfiniteFloat Sqrt() const;        // Zero for a negative value
  InfiniteFloat Exp() const;         // 50-term series
  InfiniteFloat Log() const;         // natural logarithm, for positive values
  static InfiniteFloat Factorial(std::uint32_t n);
  InfiniteFloat Floor() const;    // unchanged for an index above 5
  int FloorToInt() const;         // saturates at the int range
  float ToFloat() const;          // infinite when out of the float range
  std::uint64_t ToULong() const;  // 0 for negative values, saturates at the top
  static InfiniteFloat Lerp(InfiniteFloat a, InfiniteFloat b, float t);  // unclamped

  // Short scale: "1.2K", "12.3M", "999.0", "5.0e20", "5.00e-2".
  std::string ToString() const;
  std::string ToString(std::span<const std::string> units) const;
  std::string ToString(std::uint32_t decimalCount, int minIndex = 3) const;
  std::string ToStringInt(std::uint32_t decimalCount = 1, int minIndex = 3) const;
  // Japanese four-digit grouping: "1.2万", "1234.5万", "1.2億", "5000.0", "1.00極+1".
  std::string ToChineseNumerals() const;
  std::string ToChineseNumeralsInt() const;
  std::string ToChineseNumerals(std::span<const std::string> units,
                                std::string_view lastUnit) const;
  std::string ToChineseNumeralsInt(std::span<const std::string> units,
                                   std::string_view lastUnit) const;

  // Appends the short-scale text (the work behind the ToString family).
  void AppendShortScale(std::string& out, std::span<const std::string> units, bool isInt,
                        std::uint32_t decimalCount, int minIndex) const;
  // The Japanese grouping text with the text of index 0 in `zeroIndexFormat` ("{0:F1}").
  std::string GroupedText(std::string_view zeroIndexFormat, std::span<const std::string> units,
                          std::string_view lastUnit, bool isInt) const;

  // The operand with the smaller index is scaled down to the larger one (multiplying the other
  // by 1 is exact, so one branch-free formula covers both orders).
  // Sums pick the operands with bit masks rather than a branch, which the compiler would
  // otherwise make of the selects and mispredict half the time.
  friend InfiniteFloat operator+(InfiniteFloat a, InfiniteFloat b) {
    const std::uint64_t mask = 0 - static_cast<std::uint64_t>(a.index >= b.index);
    const auto ia = static_cast<std::uint64_t>(a.index), ib = static_cast<std::uint64_t>(b.index);
    const std::uint64_t up = ia - ib;
    const std::uint64_t d = (up & mask) | ((0 - up) & ~mask);
    const float scale = kScaleDown[d < kScaleSteps ? d : kScaleSteps];
    const auto m32 = static_cast<std::uint32_t>(mask);
    const std::uint32_t va = std::bit_cast<std::uint32_t>(a.value);
    const std::uint32_t vb = std::bit_cast<std::uint32_t>(b.value);
    const float high = std::bit_cast<float>((va & m32) | (vb & ~m32));
    const float low = std::bit_cast<float>((vb & m32) | (va & ~m32));
    return CreateInstance(high + low * scale,
                          static_cast<std::int64_t>((ia & mask) | (ib & ~mask)));
  }
  friend InfiniteFloat operator-(InfiniteFloat a, InfiniteFloat b) {
    const bool aHigh = a.index >= b.index;
    const float scale = ScaleDown(a.index, b.index);
    return CreateInstance(a.value * (aHigh ? 1.0f : scale) - b.value * (aHigh ? scale : 1.0f),
                          aHigh ? a.index : b.index);
  }
  friend InfiniteFloat operator*(InfiniteFloat a, InfiniteFloat b) {
    return CreateInstance(a.value * b.value, AddIndex(a.index, b.index));
  }
  friend InfiniteFloat operator/(InfiniteFloat a, InfiniteFloat b);
  friend InfiniteFloat operator-(InfiniteFloat a);

  friend InfiniteFloat operator+(InfiniteFloat a, float f);
  friend InfiniteFloat operator+(float f, InfiniteFloat a);
  friend InfiniteFloat operator-(InfiniteFloat a, float f);
  friend InfiniteFloat operator-(float f, InfiniteFloat a);
  friend InfiniteFloat operator*(InfiniteFloat a, float f);
  friend InfiniteFloat operator*(float f, InfiniteFloat a);
  friend InfiniteFloat operator/(InfiniteFloat a, float f);
  friend InfiniteFloat operator/(float f, InfiniteFloat a);

  friend InfiniteFloat operator*(InfiniteFloat a, double d);
  friend InfiniteFloat operator*(double d, InfiniteFloat a);
  friend InfiniteFloat operator/(InfiniteFloat a, double d);
  friend InfiniteFloat operator/(double d, InfiniteFloat a);
  // Sums with a double go through the double's own big-number form.
  friend InfiniteFloat operator+(InfiniteFloat a, double d) { return a + InfiniteFloat(d); }
  friend InfiniteFloat operator+(double d, InfiniteFloat a) { return InfiniteFloat(d) + a; }
  friend InfiniteFloat operator-(InfiniteFloat a, double d) { return a - InfiniteFloat(d); }
  friend InfiniteFloat operator-(double d, InfiniteFloat a) { return InfiniteFloat(d) - a; }

  // Integers act as floats.
  template <std::integral T>
  friend InfiniteFloat operator+(InfiniteFloat a, T i) {
    return a + static_cast<float>(i);
  }
  template <std::integral T>
  friend InfiniteFloat operator+(T i, InfiniteFloat a) {
    return static_cast<float>(i) + a;
  }
  template <std::integral T>
  friend InfiniteFloat operator-(InfiniteFloat a, T i) {
    return a - static_cast<float>(i);
  }
  template <std::integral T>
  friend InfiniteFloat operator-(T i, InfiniteFloat a) {
    return static_cast<float>(i) - a;
  }
  template <std::integral T>
  friend InfiniteFloat operator*(InfiniteFloat a, T i) {
    return a * static_cast<float>(i);
  }
  template <std::integral T>
  friend InfiniteFloat operator*(T i, InfiniteFloat a) {
    return static_cast<float>(i) * a;
  }
  template <std::integral T>
  friend InfiniteFloat operator/(InfiniteFloat a, T i) {
    return a / static_cast<float>(i);
  }
  template <std::integral T>
  friend InfiniteFloat operator/(T i, InfiniteFloat a) {
    return static_cast<float>(i) / a;
  }

  template <class T>
  InfiniteFloat& operator+=(const T& other) {
    return *this = *this + other;
  }
  template <class T>
  InfiniteFloat& operator-=(const T& other) {
    return *this = *this - other;
  }
  template <class T>
  InfiniteFloat& operator*=(const T& other) {
    return *this = *this * other;
  }
  template <class T>
  InfiniteFloat& operator/=(const T& other) {
    return *this = *this / other;
  }

  // Numeric order, signs included (negative values below zero below positive values).
  friend bool operator<(InfiniteFloat a, InfiniteFloat b) { return Less(a, b, false); }
  friend bool operator<=(InfiniteFloat a, InfiniteFloat b) { return Less(a, b, true); }
  friend bool operator>(InfiniteFloat a, InfiniteFloat b) { return Less(b, a, false); }
  friend bool operator>=(InfiniteFloat a, InfiniteFloat b) { return Less(b, a, true); }
  friend bool operator==(const InfiniteFloat& a, const InfiniteFloat& b) = default;

  // Against a float: the float is scaled to the big number's index.
  friend bool operator<(InfiniteFloat a, float f) { return CompareFloat(a, f) < 0; }
  friend bool operator<=(InfiniteFloat a, float f) { return CompareFloat(a, f) <= 0; }
  friend bool operator>(InfiniteFloat a, float f) { return CompareFloat(a, f) > 0; }
  friend bool operator>=(InfiniteFloat a, float f) { return CompareFloat(a, f) >= 0; }
  friend bool operator<(float f, InfiniteFloat a) { return CompareFloat(a, f) > 0; }
  friend bool operator<=(float f, InfiniteFloat a) { return CompareFloat(a, f) >= 0; }
  friend bool operator>(float f, InfiniteFloat a) { return CompareFloat(a, f) < 0; }
  friend bool operator>=(float f, InfiniteFloat a) { return CompareFloat(a, f) <= 0; }

  // Unordered when a NaN is involved (every operator is then false).
  static std::partial_ordering Compare(InfiniteFloat a, InfiniteFloat b);
  static std::partial_ordering CompareFloat(InfiniteFloat a, float f);

 private:
  static InfiniteFloat FromULong(std::uint64_t v);

  // Whether the normalisation would leave the pair as it is.
  static bool IsNormalForm(float m, std::int64_t n) {
    const float am = m < 0.0f ? -m : m;
    if (n >= 0)
      return (am >= 1.0f && am < 1000.0f && static_cast<std::uint64_t>(n) % 3 == 0) ||
             (m == 0.0f && n == 0);
    return am >= 1.0f && am < 10.0f;
  }
  static void Normalise(float& m, std::int64_t& n);
  // The pair through Normalise, out of line: the common path keeps its values in registers.
  static InfiniteFloat Normalised(float m, std::int64_t n);

  // 10^-(distance between the indices), 0 once it leaves the float range. Branch-free (a select
  // and a clamped table look-up): which operand is larger is as good as random in sums.
  static constexpr std::size_t kScaleSteps = 46;  // 10^0 ... 10^-45, then 0
  static constexpr std::array<float, kScaleSteps + 1> kScaleDown = [] {
    std::array<float, kScaleSteps + 1> t{};
    for (std::size_t k = 0; k < kScaleSteps; ++k)
      t[k] = FloatExtentions::PowerOfTen(-static_cast<std::int64_t>(k));
    t[kScaleSteps] = 0.0f;
    return t;
  }();
  static float ScaleDown(std::int64_t ia, std::int64_t ib) {
    const std::uint64_t up = static_cast<std::uint64_t>(ia) - static_cast<std::uint64_t>(ib);
    const std::uint64_t d = ia >= ib ? up : 0 - up;
    return kScaleDown[d < kScaleSteps ? d : kScaleSteps];
  }
  static std::int64_t AddIndex(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return a > 0 ? INT64_MAX : INT64_MIN;
    return r;
  }

  // Numeric order as a lexicographic order of (sign, index turned by the sign, mantissa), in
  // a branch-free form; false whenever a mantissa is NaN.
  static bool Less(InfiniteFloat a, InfiniteFloat b, bool orEqual) {
    const int sa = (a.value > 0.0f) - (a.value < 0.0f);
    const int sb = (b.value > 0.0f) - (b.value < 0.0f);
    const std::int64_t ka = sa >= 0 ? a.index : ~a.index;
    const std::int64_t kb = sb >= 0 ? b.index : ~b.index;
    const bool mantissa = orEqual ? a.value <= b.value : a.value < b.value;
    const bool ordered = !__builtin_isunordered(a.value, b.value);
    return ordered & ((sa < sb) | ((sa == sb) & ((ka < kb) | ((ka == kb) & mantissa))));
  }
};

}  // namespace tl
