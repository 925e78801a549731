/*
 * Implements numbers far beyond the float range as a float mantissa, value, times ten to the power
 * index. Arithmetic works on the two parts separately and hands the raw pair to CreateInstance,
 * while Normalise defines the one form each number should have. Comparisons and text output depend
 * on that form, because they look at the index first. Exponents saturate at the ends of the 64-bit
 * range. Powers, logarithm and exponential are built from the basic operators, so their
 * intermediate values may exceed a float as well.
 */
#include "util/InfiniteFloat.h"

#include <cmath>
#include <limits>

#include "platform/core/Debug.h"
#include "util/FloatExtentions.h"
#include "util/NumberFormat.h"

namespace tl {

// Each entry stands for three more powers of ten; the position is index / 3.
const std::array<std::string, 6> InfiniteFloat::unit = {"", "K", "M", "B", "T", "Q"};
// Each entry stands for four more powers of ten. The size of this table also fixes the overflow
// exponent in GroupedText.
const std::array<std::string, 13> InfiniteFloat::unitC = {"",   "万", "億", "兆", "京", "垓", "秭",
                                                          "穣", "溝", "澗", "正", "載", "極"};

namespace {

using I64 = std::int64_t;
constexpr I64 kIndexMax = std::numeric_limits<I64>::max();
constexpr I64 kIndexMin = std::numeric_limits<I64>::min();

// I64 arithmetic saturates instead of overflowing.
I64 AddIndex(I64 a, I64 b) {
  I64 r;
  // A sum overflows only when both operands have the same sign, so the sign of a tells which end
  // was passed.
  if (__builtin_add_overflow(a, b, &r)) return a > 0 ? kIndexMax : kIndexMin;
  return r;
}
I64 SubIndex(I64 a, I64 b) {
  I64 r;
  // Zero belongs to the upper end here, because 0 - kIndexMin is too large, not too small.
  if (__builtin_sub_overflow(a, b, &r)) return a >= 0 ? kIndexMax : kIndexMin;
  return r;
}
I64 NegIndex(I64 a) {
  // The smallest value has no positive counterpart in 64 bits.
  return a == kIndexMin ? kIndexMax : -a;
}

float Pow10(I64 e) {
  return FloatExtentions::PowerOfTen(e);
}

// Mantissa multiplied by 10^(n mod 3) so that a positive index is a multiple of three.
inline void AlignIndex(float& m, I64& n) {
  // Zero and negative indexes stay as they are. (5, 4) becomes (50, 3).
  if (n < 1) return;
  I64 r = n % 3;
  if (r == 0) return;
  const float factor = r == 1 ? 10.0f : 100.0f;
  // Only a product that would leave the float range is made smaller first (by whole groups of
  // three, which keep the remainder); any other mantissa is scaled at once, with one rounding.
  while (std::fabs(m) > std::numeric_limits<float>::max() / factor) {
    m *= 0.001f;
    n = AddIndex(n, 3);
  }
  m *= factor;
  n -= r;
}

}  // namespace

// Brings a pair to its normal form. A positive index is a multiple of three and, like index 0,
// goes with a mantissa magnitude from 1 to below 1000; a negative index goes with one from 1 to
// below 10. Thus (0.5, 3) becomes (500, 0) and (0.5, 0) becomes (5, -1).
void InfiniteFloat::Normalise(float& m, std::int64_t& n) {
  if (!std::isfinite(m)) [[unlikely]] {
    Debug::LogWarning(std::isinf(m) ? "float value is Infinity." : "float value is NaN.");
    // Scaling cannot bring an infinite mantissa into range, so it is replaced before the loops;
    // the index is kept.
    m = 1.0f;
  }
  AlignIndex(m, n);
  // At the ends of the index range the mantissa keeps the digits that the index cannot take.
  if (m > 0.0f) {
    while (m >= 1000.0f && n <= kIndexMax - 3) {
      m *= 0.001f;
      n += 3;
    }
    while (m >= 10.0f && n < 0) {
      m *= 0.1f;
      n += 1;
    }
    // Steps of three keep the index aligned. If this loop reaches 0 with the mantissa still below
    // 1, the next one goes on in single steps: (0.0005, 3) passes (0.5, 0) and ends at (5, -1).
    while (m < 1.0f && n > 0) {
      m *= 1000.0f;
      n -= 3;
    }
    while (m < 1.0f && n <= 0 && n > kIndexMin) {
      m *= 10.0f;
      n -= 1;
    }
  } else if (m < 0.0f) {
    while (m <= -1000.0f && n <= kIndexMax - 3) {
      m *= 0.001f;
      n += 3;
    }
    while (m <= -10.0f && n < 0) {
      m *= 0.1f;
      n += 1;
    }
    while (m > -1.0f && n > 0) {
      m *= 1000.0f;
      n -= 3;
    }
    while (m > -1.0f && n <= 0 && n > kIndexMin) {
      m *= 10.0f;
      n -= 1;
    }
  } else {
    // Zero has a single form, so comparisons need not consider its index.
    n = 0;
    return;
  }
  AlignIndex(m, n);
  // Aligning an index that the loops raised can leave four digits ((500000, -2) becomes
  // (5000, 0)).
  while ((m >= 1000.0f || m <= -1000.0f) && n <= kIndexMax - 3) {
    m *= 0.001f;
    n += 3;
  }
}

InfiniteFloat InfiniteFloat::Normalised(float m, std::int64_t n) {
  Normalise(m, n);
  InfiniteFloat r;
  r.value = m;
  r.index = n;
  return r;
}

namespace {

// A double as a mantissa and a power of ten, in double precision.
struct DoubleSplit {
  double mantissa;
  I64 power;
};

// Reduces d while it is still a double, so 1e300 survives the later cast of the mantissa to float.
// 2500000 gives (2.5, 6) and 0.02 gives (2, -2). The power need not be a multiple of three when it
// is negative.
DoubleSplit SplitDouble(double d) {
  // Has to precede the loops, since an infinite d would never drop below 1000.
  if (std::isinf(d)) [[unlikely]] {
    Debug::LogWarning("double value is Infinity.");
    return {1.0, 0};
  }
  if (std::isnan(d)) [[unlikely]] {
    Debug::LogWarning("double value is NaN.");
    return {1.0, 0};
  }
  I64 p = 0;
  if (d >= 0) {
    while (d >= 1000.0) {
      d *= 0.001;
      p += 3;
    }
    while (d > 0.0 && d < 1.0) {
      d *= 10.0;
      p -= 1;
    }
  } else {
    while (d <= -1000.0) {
      d *= 0.001;
      p += 3;
    }
    while (d > -1.0 && d < 0.0) {
      d *= 10.0;
      p -= 1;
    }
  }
  return {d, p};
}

// The float f scaled to index i, or nothing when 10^-i leaves the float range upward (the big
// number is then below 1e-38 and the float must not be scaled).
inline bool ScaleFloat(float f, I64 i, float& out) {
  // For a number with index 3, the float 2000 is scaled to 2, so the mantissas can be added or
  // compared directly.
  float factor = Pow10(NegIndex(i));
  if (std::isinf(factor)) [[unlikely]]
    return false;
  out = f * factor;
  return true;
}

}  // namespace

InfiniteFloat::InfiniteFloat(float v, std::int64_t idx) {
  // Puts the part of the exponent that is not a multiple of three into the mantissa: index 4
  // becomes 3 with v times 10. Division truncates toward zero, so -4 becomes -3 with v times 0.1.
  I64 q = idx / 3;
  I64 r = idx - 3 * q;
  *this = CreateInstance(Pow10(r) * v, 3 * q);
}

InfiniteFloat::InfiniteFloat(double v) {
  DoubleSplit s = SplitDouble(v);
  *this = CreateInstance(static_cast<float>(s.mantissa), s.power);
}

InfiniteFloat InfiniteFloat::FromULong(std::uint64_t v) {
  I64 idx = 0;
  // Dividing as an integer leaves at least 1000000, about as many digits as a float can hold.
  // 5000000000 becomes 5000000 with index 3.
  while (v > 1000000000ull) {
    v /= 1000;
    idx += 3;
  }
  return CreateInstance(static_cast<float>(v), idx);
}

// ---- arithmetic -------------------------------------------------------------------------------

InfiniteFloat operator/(InfiniteFloat a, InfiniteFloat b) {
  // (6, 9) / (2, 3) gives (3, 6).
  return InfiniteFloat::CreateInstance(a.value / b.value, SubIndex(a.index, b.index));
}

InfiniteFloat operator-(InfiniteFloat a) {
  return InfiniteFloat::CreateInstance(-a.value, a.index);
}

InfiniteFloat operator+(InfiniteFloat a, float f) {
  float scaled;
  if (!ScaleFloat(f, a.index, scaled)) return a + InfiniteFloat::CreateInstance(f);
  return InfiniteFloat::CreateInstance(a.value + scaled, a.index);
}
InfiniteFloat operator+(float f, InfiniteFloat a) {
  return a + f;
}

InfiniteFloat operator-(InfiniteFloat a, float f) {
  float scaled;
  if (!ScaleFloat(f, a.index, scaled)) return a - InfiniteFloat::CreateInstance(f);
  return InfiniteFloat::CreateInstance(a.value - scaled, a.index);
}
InfiniteFloat operator-(float f, InfiniteFloat a) {
  float scaled;
  if (!ScaleFloat(f, a.index, scaled)) return InfiniteFloat::CreateInstance(f) - a;
  return InfiniteFloat::CreateInstance(scaled - a.value, a.index);
}

InfiniteFloat operator*(InfiniteFloat a, float f) {
  return InfiniteFloat::CreateInstance(a.value * f, a.index);
}
InfiniteFloat operator*(float f, InfiniteFloat a) {
  return a * f;
}
InfiniteFloat operator/(InfiniteFloat a, float f) {
  return InfiniteFloat::CreateInstance(a.value / f, a.index);
}
InfiniteFloat operator/(float f, InfiniteFloat a) {
  return InfiniteFloat::CreateInstance(f / a.value, NegIndex(a.index));
}

InfiniteFloat operator*(InfiniteFloat a, double d) {
  // Splitting first lets d lie outside the float range without overflowing the mantissa.
  DoubleSplit s = SplitDouble(d);
  return InfiniteFloat::CreateInstance(a.value * static_cast<float>(s.mantissa),
                                       AddIndex(a.index, s.power));
}
InfiniteFloat operator*(double d, InfiniteFloat a) {
  return a * d;
}
InfiniteFloat operator/(InfiniteFloat a, double d) {
  DoubleSplit s = SplitDouble(d);
  return InfiniteFloat::CreateInstance(a.value / static_cast<float>(s.mantissa),
                                       SubIndex(a.index, s.power));
}
InfiniteFloat operator/(double d, InfiniteFloat a) {
  DoubleSplit s = SplitDouble(d);
  return InfiniteFloat::CreateInstance(static_cast<float>(s.mantissa) / a.value,
                                       SubIndex(s.power, a.index));
}

// ---- comparisons ------------------------------------------------------------------------------

std::partial_ordering InfiniteFloat::Compare(InfiniteFloat a, InfiniteFloat b) {
  if (std::isnan(a.value) || std::isnan(b.value)) return std::partial_ordering::unordered;
  const int sa = (a.value > 0.0f) - (a.value < 0.0f);
  const int sb = (b.value > 0.0f) - (b.value < 0.0f);
  if (sa != sb) return sa <=> sb;
  if (sa == 0) return std::partial_ordering::equivalent;
  // With equal signs the larger index means the larger magnitude, which reverses the order for
  // negative numbers. This holds only for normal forms: (1000, 0) and (1, 3) are equal but would
  // compare as different.
  if (a.index != b.index) return sa > 0 ? a.index <=> b.index : b.index <=> a.index;
  return a.value <=> b.value;
}

// Brings f to the index of a and compares mantissas. If the factor underflows to zero, a is so
// large that its sign alone decides.
std::partial_ordering InfiniteFloat::CompareFloat(InfiniteFloat a, float f) {
  float scaled;
  if (!ScaleFloat(f, a.index, scaled)) [[unlikely]]
    return Compare(a, CreateInstance(f));
  return a.value <=> scaled;
}

// ---- powers and functions ---------------------------------------------------------------------

InfiniteFloat InfiniteFloat::Pow(int p) const {
  if (p == 0) return One();
  InfiniteFloat r = CreateInstance(value, index);
  // Widened first, because negating the smallest int would overflow.
  const std::int64_t n = p < 0 ? -static_cast<std::int64_t>(p) : p;
  // Multiplies n - 1 times, so the cost grows linearly with the exponent.
  for (std::int64_t k = 1; k < n; ++k) r = r * *this;
  return p < 0 ? 1.0f / r : r;
}

// Uses x^p = exp(p · ln x), so the base must be positive.
InfiniteFloat InfiniteFloat::Pow(float p) const {
  return (Log() * p).Exp();
}

InfiniteFloat InfiniteFloat::Sqrt() const {
  if (value < 0.0f) return Zero();
  if (index % 2 == 0) return CreateInstance(std::sqrt(value), index / 2);
  // An odd index leaves a factor of sqrt(10): (4, 3) gives 2 · 3.1622777 · 10^1, about 63.2. The
  // shift rounds down for negative indexes too, so -3 becomes -2, where division would give -1.
  return CreateInstance(std::sqrt(value), 0) * CreateInstance(3.1622777f, index >> 1);
}

// Sums the power series x^k / k! up to k = 50. The terms are big numbers themselves, so 50!, about
// 3e64, does not overflow.
InfiniteFloat InfiniteFloat::Exp() const {
  InfiniteFloat sum = One() + *this;
  for (int k = 2; k <= 50; ++k) sum = sum + Pow(k) / Factorial(static_cast<std::uint32_t>(k));
  return sum;
}

// Halves x until it is at most 2, sums the series of ln(1 + y) with y = x - 1, and adds ln 2 for
// each halving. For x = 8, two halvings leave 2, so the result is the series for ln 2 plus 2 ·
// 0.6931472.
InfiniteFloat InfiniteFloat::Log() const {
  InfiniteFloat x = *this;
  std::int64_t halvings = 0;
  // Two is scaled to the index of x instead of x to a float, which could overflow.
  while (x.value > 2.0f * Pow10(NegIndex(x.index))) {
    x = x / 2.0f;
    ++halvings;
  }
  InfiniteFloat y = x - One();
  InfiniteFloat sum = y;
  for (int k = 2; k <= 49; ++k) {
    InfiniteFloat term = y.Pow(k) / static_cast<float>(k);
    sum = k % 2 == 1 ? sum + term : sum - term;
  }
  return sum + static_cast<float>(halvings) * 0.6931472f;
}

InfiniteFloat InfiniteFloat::Factorial(std::uint32_t n) {
  // Iterative, with the same products as n! = (n - 1)! × n.
  InfiniteFloat r = One();
  for (std::uint32_t k = 1; k <= n; ++k) r = r * static_cast<double>(k);
  return r;
}

InfiniteFloat InfiniteFloat::Floor() const {
  // From index 6 on, a normal mantissa has hardly any precision left below one, so there is
  // nothing to cut off.
  if (index > 5) return *this;
  return CreateInstance(std::floor(value * Pow10(index)), 0);
}

int InfiniteFloat::FloorToInt() const {
  InfiniteFloat f = Floor();
  float x = f.value * Pow10(f.index);
  if (std::isnan(x)) return 0;
  // The limits are tested before the cast, which is undefined out of range. The bound is 2^31
  // because the largest int has no exact float.
  if (x >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (x <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(x);
}

float InfiniteFloat::ToFloat() const {
  return value * Pow10(index);
}

std::uint64_t InfiniteFloat::ToULong() const {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (index <= 6) {
    float x = value * Pow10(index);
    if (!(x > 0.0f)) return 0;
    if (x >= 18446744073709551616.0f) return kMax;
    return static_cast<std::uint64_t>(x);
  }
  // Takes the first six powers of ten in float and the rest as integer steps, so overflow can be
  // caught before each multiplication. (1.5, 9) starts at 1500000 and is multiplied by ten three
  // times.
  float x = value * 1000000.0f;
  if (!(x > 0.0f)) return 0;
  if (x >= 18446744073709551616.0f) return kMax;
  auto r = static_cast<std::uint64_t>(x);
  // The test for zero ends the loop at once; otherwise a huge index would keep multiplying
  // nothing.
  for (std::int64_t k = 6; k < index && r != 0; ++k) {
    if (r > kMax / 10) return kMax;
    r *= 10;
  }
  return r;
}

// t is not clamped, so values outside 0 to 1 extrapolate.
InfiniteFloat InfiniteFloat::Lerp(InfiniteFloat a, InfiniteFloat b, float t) {
  return a + (b - a) * t;
}

// ---- display ----------------------------------------------------------------------------------

std::string InfiniteFloat::ToString() const {
  return ToString(1, 3);
}

std::string InfiniteFloat::ToString(std::span<const std::string> units) const {
  std::string out;
  AppendShortScale(out, units, false, 1, 3);
  return out;
}

std::string InfiniteFloat::ToString(std::uint32_t decimalCount, int minIndex) const {
  std::string out;
  AppendShortScale(out, unit, false, decimalCount, minIndex);
  return out;
}

std::string InfiniteFloat::ToStringInt(std::uint32_t decimalCount, int minIndex) const {
  std::string out;
  AppendShortScale(out, unit, true, decimalCount, minIndex);
  return out;
}

// Chooses between a plain number, a mantissa with a unit, and an exponent form. With one decimal
// and minIndex 3, (500, 0) is plain and (12.5, 3) becomes 12.5K; (12.5, 18) lies beyond the
// built-in units and is written with exponent 19.
void InfiniteFloat::AppendShortScale(std::string& out, std::span<const std::string> units,
                                     bool isInt, std::uint32_t decimalCount, int minIndex) const {
  // The fields are public, so any pair can arrive here: one that is not finite is shown as its
  // normal form (1, with the warning), never scaled forever.
  if (!std::isfinite(value)) [[unlikely]] {
    CreateInstance(value, index).AppendShortScale(out, units, isInt, decimalCount, minIndex);
    return;
  }
  const float m = value;
  const I64 n = index;
  float a = m;
  I64 e = n;
  // a and e describe the same number with one digit before the point, so e is its true order of
  // magnitude, which the stored index is not: (500, 0) has e = 2.
  while (std::fabs(a) >= 10.0f) {
    a *= 0.1f;
    e = AddIndex(e, 1);
  }
  // Capped before the cast, as a very large count would not fit an int.
  const int decimals = static_cast<int>(std::min<std::uint32_t>(decimalCount, 99));
  if (e < minIndex) {
    // A number below one is written as its mantissa and exponent with two decimals, whatever
    // decimalCount says; the integer form shows 0.
    if (n < 0) {
      if (isInt) {
        out += '0';
        return;
      }
      NumberFormat::AppendFixed(out, FloatExtentions::Floor(m, 2), 2, false);
      out += 'e';
      NumberFormat::AppendInteger(out, n);
      return;
    }
    const float x = m * Pow10(n);
    if (isInt)
      NumberFormat::AppendFixed(out, FloatExtentions::Floor(x, 1), 0, true);
    else
      NumberFormat::AppendFixed(out, FloatExtentions::Floor(x, decimalCount), decimals, true);
    return;
  }
  // A negative index has no unit (it would truncate to the unit of 10^0).
  if (n >= 0 && static_cast<std::uint64_t>(n / 3) < units.size()) {
    NumberFormat::AppendFixed(out, FloatExtentions::Floor(m, decimalCount), decimals, true);
    out += units[static_cast<std::size_t>(n / 3)];
    return;
  }
  NumberFormat::AppendFixed(out, FloatExtentions::Floor(a, decimalCount), decimals, true);
  out += 'e';
  NumberFormat::AppendInteger(out, e);
}

// The format passed on affects only numbers below 10^4; larger ones get one decimal and a unit in
// the integer variant too.
std::string InfiniteFloat::ToChineseNumerals() const {
  return GroupedText("{0:F1}", unitC, unitC.back(), false);
}

std::string InfiniteFloat::ToChineseNumeralsInt() const {
  return GroupedText("{0:F0}", unitC, unitC.back(), true);
}

std::string InfiniteFloat::ToChineseNumerals(std::span<const std::string> units,
                                             std::string_view lastUnit) const {
  return GroupedText("{0:F1}", units, lastUnit, false);
}

std::string InfiniteFloat::ToChineseNumeralsInt(std::span<const std::string> units,
                                                std::string_view lastUnit) const {
  return GroupedText("{0:F0}", units, lastUnit, true);
}

// Regroups the exponent from thousands to ten-thousands: g selects the unit and p is the power
// left within it. (12.5, 6) starts with g = 1 and p = 2, turns into 1.25 with p = 3, and is
// written as 1250.0 with the first unit after the empty one.
std::string InfiniteFloat::GroupedText(std::string_view zeroIndexFormat,
                                       std::span<const std::string> units,
                                       std::string_view lastUnit, bool isInt) const {
  if (!std::isfinite(value)) [[unlikely]]
    return CreateInstance(value, index).GroupedText(zeroIndexFormat, units, lastUnit, isInt);
  const float m = value;
  const I64 n = index;
  std::string out;
  if (n >= 1) {
    I64 g = n / 4;
    I64 p = n % 4;
    float s = m;
    while (std::fabs(s) >= 10.0f) {
      s *= 0.1f;
      ++p;
    }
    // Shortening the mantissa can push p past the group: (500, 3) reaches p = 5, which carries to
    // g = 1 and p = 1, so 50.0 of that unit.
    if (p >= 4) {
      g += (p - 4) / 4 + 1;
      p = (p - 4) % 4;
    }
    if (static_cast<std::uint64_t>(g) >= units.size()) {
      float a = m;
      I64 e = n;
      while (std::fabs(a) >= 10.0f) {
        a *= 0.1f;
        e = AddIndex(e, 1);
      }
      // The overflow exponent counts from the last unit of the built-in table.
      constexpr I64 kOverflowBase = 4 * static_cast<I64>(unitC.size()) - 1;
      NumberFormat::AppendFixed(out, FloatExtentions::Floor(a, 2), 2, false);
      out += lastUnit;
      out += '+';
      // The built-in table gives a base of 51, so 10^52, the first number past its last unit, is
      // written with +1.
      NumberFormat::AppendInteger(out, SubIndex(e, kOverflowBase));
      return out;
    }
    // Cuts to one decimal by flooring ten times the number, so the text never rounds up to a value
    // not yet reached.
    const float x = std::floor(s * Pow10(p) * 10.0f) * 0.1f;
    if (g >= 1) {
      NumberFormat::AppendFixed(out, x, 1, false);
      out += units[static_cast<std::size_t>(g)];
      return out;
    }
    return NumberFormat::Format(zeroIndexFormat, x);
  }
  if (n == 0) return NumberFormat::Format(zeroIndexFormat, FloatExtentions::Floor(m, 1));
  // A negative index means a magnitude below one, shown as zero in the integer form.
  if (isInt) return NumberFormat::Format(zeroIndexFormat, 0);
  NumberFormat::AppendFixed(out, FloatExtentions::Floor(m, 1), 1, false);
  out += lastUnit;
  out += '+';
  NumberFormat::AppendInteger(out, n);
  return out;
}

}  // namespace tl
