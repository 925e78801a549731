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

  // The operand with the smaller index is scaled down to the larger one. Which operand that is
  // is as good as random in sums, so it is picked without a branch: the sign of the index
  // difference masks the two addresses, and both mantissas go from memory straight into the
  // float unit. Taking the operands by reference is what gives them addresses to pick from.
  friend InfiniteFloat operator+(const InfiniteFloat& a, const InfiniteFloat& b) {
    std::int64_t diff;
    std::uint64_t bHigher, d;  // bHigher: all ones when b has the larger index
    if (__builtin_sub_overflow(a.index, b.index, &diff)) [[unlikely]] {
      // Indices of opposite signs, more than 2^63 apart: the lower operand vanishes.
      bHigher = a.index < 0 ? ~std::uint64_t{0} : 0;
      d = kScaleSteps;
    } else {
      bHigher = static_cast<std::uint64_t>(diff >> 63);
      d = (static_cast<std::uint64_t>(diff) ^ bHigher) - bHigher;
    }
    const auto pa = reinterpret_cast<std::uintptr_t>(&a);
    const auto pb = reinterpret_cast<std::uintptr_t>(&b);
    const std::uintptr_t swap = (pa ^ pb) & bHigher;
    const auto* high = reinterpret_cast<const InfiniteFloat*>(pa ^ swap);
    const auto* low = reinterpret_cast<const InfiniteFloat*>(pb ^ swap);
    return CreateInstance(high->value + low->value * kScaleDown[d < kScaleSteps ? d : kScaleSteps],
                          high->index);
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

  // Whether the normalisation would leave the pair as it is, tested on the mantissa's bits: its
  // magnitude minus 1.0 falls below the width of the range allowed by the index's sign, and a
  // positive index is a multiple of three. Zero, NaN and infinities fail the range test; zero is
  // then left as it is by Normalise, so the answer is the same with fewer instructions on the
  // path every operation takes.
  static bool IsNormalForm(float m, std::int64_t n) {
    const std::uint32_t offset = (std::bit_cast<std::uint32_t>(m) & 0x7fffffffu) - kOneBits;
    const auto un = static_cast<std::uint64_t>(n);
    // n * (1/3 mod 2^64) is at most (2^64 - 1) / 3 exactly for the multiples of three.
    return offset < kMantissaWidth[un >> 63] &&
           (n < 0 || un * 0xAAAAAAAAAAAAAAABull <= 0x5555555555555555ull);
  }
  static constexpr std::uint32_t kOneBits = 0x3F800000u;  // 1.0f
  // [1, 1000) for an index of at least 0, [1, 10) below, as widths in float bits above 1.0.
  static constexpr std::array<std::uint32_t, 2> kMantissaWidth = {0x447A0000u - kOneBits,
                                                                  0x41200000u - kOneBits};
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
