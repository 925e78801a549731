/*
 * Tests a number type that stores a float mantissa and a 64-bit power of ten, so that it reaches
 * far beyond the range of float and double. Construction and arithmetic end in one normal form,
 * which comparisons and texts build on. The tests cover that form first, then the ends of the
 * index range and non-finite mantissas, then arithmetic, ordering, functions, conversions and two
 * styles of text. Expected results are given as mantissa and index, as bit patterns where rounding
 * matters, or as logarithms where only the size counts.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/Random.h"
#include "util/InfiniteFloat.h"
#include "util/NumberFormat.h"

namespace tl {
namespace {

// log10 of the magnitude, for comparing with double arithmetic.
double Log10Of(InfiniteFloat x) {
  // The sign is dropped, so callers that care about it have to check it separately.
  return std::log10(std::fabs(x.value)) + double(x.index);
}

// The normal form: from 1 upwards the index is a multiple of 3 and the mantissa lies in [1, 1000).
// Below 1 any negative index is allowed and the mantissa lies in [1, 10). Zero always has index 0.
bool IsNormal(InfiniteFloat x) {
  float m = std::fabs(x.value);
  if (x.value == 0.0f) return x.index == 0;
  if (x.index >= 0) return m >= 1.0f && m < 1000.0f && x.index % 3 == 0;
  return m >= 1.0f && m < 10.0f;
}

// Evaluates the expression once and checks both parts, so a failure shows whether mantissa or
// index is off. The do/while shape makes it act as a single statement.
#define EXPECT_IF(actual, v, i)                \
  do {                                         \
    InfiniteFloat a_ = (actual);               \
    EXPECT_FLOAT_EQ(a_.value, (v)) << #actual; \
    EXPECT_EQ(a_.index, (i)) << #actual;       \
  } while (0)

// Plain copying and a fixed layout are part of the contract, as is direct access to both fields.
TEST(InfiniteFloat, IsAPlainDataContractWithValueAndIndex) {
  static_assert(std::is_trivially_copyable_v<InfiniteFloat>);
  static_assert(std::is_standard_layout_v<InfiniteFloat>);
  InfiniteFloat x;
  x.value = 2.5f;
  x.index = 6;
  EXPECT_EQ(x.Value(), 2.5f);
  EXPECT_EQ(x.Index(), 6);
  x.Reset();
  EXPECT_EQ(x, InfiniteFloat::Zero());
  EXPECT_EQ(InfiniteFloat::One(), InfiniteFloat(1.0f));
}

TEST(InfiniteFloat, ConstructionNormalises) {
  EXPECT_IF(InfiniteFloat(1234), 1.234f, 3);
  EXPECT_IF(InfiniteFloat(0.5), 5.0f, -1);
  EXPECT_IF(InfiniteFloat(0.5f), 5.0f, -1);
  // 5 × 10^4 has an index that is not a multiple of 3, so it becomes 50 × 10^3. With index -4 it
  // would stay as it is, because small numbers keep any index.
  EXPECT_IF(InfiniteFloat(5, 4), 50.0f, 3);
  EXPECT_IF(InfiniteFloat(5, -4), 5.0f, -4);
  EXPECT_IF(InfiniteFloat::CreateInstance(1200, -2), 12.0f, 0);
  EXPECT_IF(InfiniteFloat(0), 0.0f, 0);
  EXPECT_IF(InfiniteFloat::CreateInstance(0.0f, 12), 0.0f, 0);
  EXPECT_IF(InfiniteFloat::CreateInstance(-1500.0f), -1.5f, 3);
  EXPECT_IF(InfiniteFloat::CreateInstance(-0.05f), -5.0f, -2);
  EXPECT_IF(InfiniteFloat::CreateInstance(7.0f, 5), 700.0f, 3);
  // 0.002 × 10^6 is 2000, so a mantissa below 1 is first raised and then brought to 2 × 10^3.
  EXPECT_IF(InfiniteFloat::CreateInstance(0.002f, 6), 2.0f, 3);
  // Raising a small index can leave four digits; they still end in engineering form.
  EXPECT_IF(InfiniteFloat::CreateInstance(500000.0f, -2), 5.0f, 3);
  // 3e38 × 10 does not fit in a float. The result 3 × 10^39 shows that the alignment of the index
  // avoids that product.
  EXPECT_NEAR(InfiniteFloat::CreateInstance(3e38f, 1).value, 3.0f, 1e-5f);
  EXPECT_EQ(InfiniteFloat::CreateInstance(3e38f, 1).index, 39);
  // Unsigned integers keep their leading digits.
  EXPECT_IF(InfiniteFloat(18446744073709551615ull), 18.446744f, 18);
  EXPECT_IF(InfiniteFloat(1000000000ull), 1.0f, 9);
  // Doubles beyond the float range keep their size.
  EXPECT_NEAR(Log10Of(InfiniteFloat(2e300)), 300.30103, 1e-5);
  // log10(3) - 200 is about -199.52288. The minus sign of the number does not appear because the
  // helper takes the magnitude.
  EXPECT_NEAR(Log10Of(InfiniteFloat(-3e-200)), -199.52288, 1e-5);
}

TEST(InfiniteFloat, IndicesAtTheEndsOfTheRangeStayInRange) {
  // Products saturate the index; normalising and showing such values must not wrap it.
  const std::int64_t big = 6000000000000000000;
  // The indices add up to 1.2e19, beyond the 64-bit limit of about 9.2e18. The index has to stay
  // at the top of the range instead of turning negative.
  const InfiniteFloat top = InfiniteFloat::CreateInstance(5, big) * InfiniteFloat(5, big);
  EXPECT_GT(top.index, big);
  const InfiniteFloat more = top * 4.0f;  // the mantissa reaches 1000 at the largest index
  EXPECT_GT(more.index, big);
  EXPECT_TRUE(more > top);
  // A wrapped index would be printed with a minus sign, so the text of a huge positive number must
  // not contain one.
  EXPECT_EQ(more.ToString().find('-'), std::string::npos) << more.ToString();
  EXPECT_EQ(more.ToChineseNumerals().find('-'), std::string::npos) << more.ToChineseNumerals();
  EXPECT_GT((InfiniteFloat(5) * more).index, big);

  // Normalising 0.5 would lower the index by one, which is impossible at the smallest index. The
  // value must still be positive and above zero.
  const InfiniteFloat bottom = InfiniteFloat::CreateInstance(0.5f, INT64_MIN);
  EXPECT_LT(bottom.index, -big);
  EXPECT_GT(bottom.value, 0.0f);
  EXPECT_TRUE(bottom > InfiniteFloat::Zero());
  EXPECT_LT((bottom / InfiniteFloat(1, 6)).index, -big);
}

TEST(InfiniteFloat, InfiniteAndNaNMantissasBecomeOneWithAWarning) {
  LogCapture log;
  // Only the mantissa is replaced. The index stays, and the sign of minus infinity is lost: (-inf,
  // 3) becomes (1, 3).
  EXPECT_IF(InfiniteFloat::CreateInstance(std::numeric_limits<float>::infinity()), 1.0f, 0);
  EXPECT_EQ(log.Count(LogLevel::Warning, "float value is Infinity."), 1u);
  EXPECT_IF(InfiniteFloat::CreateInstance(-std::numeric_limits<float>::infinity(), 3), 1.0f, 3);
  EXPECT_IF(InfiniteFloat::CreateInstance(std::nanf("")), 1.0f, 0);
  EXPECT_EQ(log.Count(LogLevel::Warning, "float value is NaN."), 1u);
  // An infinite or NaN factor counts as 1, so the 5 is unchanged.
  EXPECT_IF(InfiniteFloat(5) * std::numeric_limits<double>::infinity(), 5.0f, 0);
  EXPECT_EQ(log.Count(LogLevel::Warning, "double value is Infinity."), 1u);
  EXPECT_IF(InfiniteFloat(5) / std::nan(""), 5.0f, 0);
  EXPECT_EQ(log.Count(LogLevel::Warning, "double value is NaN."), 1u);
  // Division by zero gives an infinite mantissa, which normalises to 1.
  log.Clear();
  EXPECT_IF(InfiniteFloat(4, 6) / InfiniteFloat::Zero(), 1.0f, 6);
  EXPECT_EQ(log.Count(LogLevel::Warning, "float value is Infinity."), 1u);
  // Division by zero must log a single warning, which is why the earlier entries were cleared
  // first.
  EXPECT_EQ(log.Entries().size(), 1u);
}

TEST(InfiniteFloat, TextsOfAPairWithANonFiniteMantissaShowItsNormalForm) {
  // The fields are public (and the XML reader fills them), so such a pair can exist.
  const float inf = std::numeric_limits<float>::infinity();
  for (const auto& [v, i] : std::vector<std::pair<float, std::int64_t>>{
           {inf, 0}, {-inf, 6}, {std::nanf(""), 9}, {std::nanf(""), -4}, {inf, 60}}) {
    // The fields are set directly because CreateInstance would replace the mantissa before the
    // texts could see it.
    InfiniteFloat raw;
    raw.value = v;
    raw.index = i;
    const InfiniteFloat normal = InfiniteFloat::CreateInstance(1.0f, i);
    LogCapture log;
    EXPECT_EQ(raw.ToString(), normal.ToString()) << i;
    EXPECT_EQ(raw.ToStringInt(), normal.ToStringInt()) << i;
    EXPECT_EQ(raw.ToChineseNumerals(), normal.ToChineseNumerals()) << i;
    EXPECT_EQ(raw.ToChineseNumeralsInt(), normal.ToChineseNumeralsInt()) << i;
    // Each of the four texts of the raw pair warns once. The texts of the normal pair add nothing
    // to the log.
    EXPECT_EQ(log.Entries().size(), 4u) << i;  // one warning per text
  }
}

TEST(InfiniteFloat, AligningTheIndexScalesLargeMantissasWithOneRounding) {
  // Multiplying by 10 or 100 stays finite up to about 3.4e37 or 3.4e36: below that the pair
  // (m, r) normalises exactly like (m × 10^r, 0).
  for (float m : {1e30f, 1e31f, 7.5e33f, 3.3e36f, -2e35f}) {
    // The comparison is exact: the pair with index 2 must round in the same way as the product m ×
    // 100 with index 0.
    EXPECT_EQ(InfiniteFloat::CreateInstance(m, 2), InfiniteFloat::CreateInstance(m * 100.0f, 0))
        << m;
    EXPECT_EQ(InfiniteFloat::CreateInstance(m, 1), InfiniteFloat::CreateInstance(m * 10.0f, 0))
        << m;
  }
  const InfiniteFloat x = InfiniteFloat::CreateInstance(1e31f, 2);
  // The bit pattern is 1 + 4 × 2^-23, about 1.0000005. It fixes the rounding of this path, which a
  // tolerance of a few float steps would hide.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(x.value), 0x3f800004u);
  EXPECT_EQ(x.index, 33);
  // Beyond that the product would be infinite: the mantissa is made smaller first.
  EXPECT_NEAR(InfiniteFloat::CreateInstance(3e38f, 2).value, 30.0f, 1e-4f);
  EXPECT_EQ(InfiniteFloat::CreateInstance(3e38f, 2).index, 39);
}

TEST(InfiniteFloat, ArithmeticBetweenValues) {
  const InfiniteFloat k5 = InfiniteFloat(5, 3);
  // The operand with the smaller index is scaled to the larger one: 500 becomes 0.5 × 10^3, and
  // 0.5 + 5 = 5.5.
  EXPECT_IF(InfiniteFloat(500) + k5, 5.5f, 3);
  EXPECT_IF(k5 + InfiniteFloat(500), 5.5f, 3);
  EXPECT_IF(InfiniteFloat(1, 30) + InfiniteFloat(1), 1.0f, 30);  // dropped below float precision
  EXPECT_IF(k5 - InfiniteFloat(500), 4.5f, 3);
  EXPECT_IF(InfiniteFloat(500) - k5, -4.5f, 3);
  EXPECT_IF(k5 - k5, 0.0f, 0);
  // 1 - 0.5 leaves 0.5 × 10^3, which has to be brought back to 500 with index 0.
  EXPECT_IF(InfiniteFloat(1, 3) - InfiniteFloat(500), 500.0f, 0);
  EXPECT_IF(InfiniteFloat(20) * InfiniteFloat(50), 1.0f, 3);
  // 6 × 10^600 is far beyond double, so mantissas and indices must be combined separately.
  EXPECT_IF(InfiniteFloat(2, 300) * InfiniteFloat(3, 300), 6.0f, 600);
  EXPECT_IF(InfiniteFloat(1) / InfiniteFloat(8), 1.25f, -1);
  EXPECT_IF(InfiniteFloat(6, 600) / InfiniteFloat(2, 300), 3.0f, 300);
  EXPECT_IF(-InfiniteFloat(1234), -1.234f, 3);
  InfiniteFloat acc = InfiniteFloat::Zero();
  acc += InfiniteFloat(999);
  // 999 + 1 reaches the mantissa limit and carries to (1, 3), and doubling then gives (2, 3).
  acc += 1.0f;
  acc *= 2;
  EXPECT_IF(acc, 2.0f, 3);
}

TEST(InfiniteFloat, SumsAreExactInBothOrdersAtTheEdges) {
  // Pairs are set field by field: some are not in normal form, as a pair read from a file or
  // set through the public fields may not be. Every sum is checked to the bit, with the
  // operands in both orders (the sum picks the operand with the larger index).
  const float inf = std::numeric_limits<float>::infinity();
  const std::int64_t far = 9000000000000000000;  // indices this far apart overflow a difference
  // One sum: the two operands as raw fields, then the expected mantissa, index and number of log
  // entries.
  struct Row {
    float av;
    std::int64_t ai;
    float bv;
    std::int64_t bi;
    float value;
    std::int64_t index;
    std::size_t warnings;
  };
  // Expected mantissas are what float arithmetic gives, written in hexadecimal where decimals
  // would be unclear. For example, 1000 - 999 is worked out as 1 - 0.999 in units of 10^3, where
  // the rounding of 0.999 shows, so the result is about 9.9993 × 10^-1 and not 1.
  const Row rows[] = {
      // Carries across the mantissa limit.
      {999, 0, 1, 0, 1, 3, 0},
      {600, 3, 500, 3, 0x1.19999ap+0f, 6, 0},
      {-600, 3, -500, 3, -0x1.19999ap+0f, 6, 0},
      {-999, 0, -1, 0, -1, 3, 0},
      {9, -1, 1, -1, 1, 0, 0},
      {5, -2, 5, -2, 1, -1, 0},
      {999, 0, 9.9999f, -1, 1, 3, 0},  // 999.99999 rounds to 1000
      {999, 0, 9.99f, -1, 0x1.f3ffep+9f, 0, 0},
      {999.99994f, 0, 1, -8, 999.99994f, 0, 0},
      {2000, 3, 1, 0, 0x1.000008p+1f, 6, 0},
      // Cancellation down to zero and below the next index.
      {5, 3, -5, 3, 0, 0, 0},
      {1, 3, -999, 0, 0x1.3ffa1p+3f, -1, 0},
      {-1, 3, 999, 0, -0x1.3ffa1p+3f, -1, 0},
      {1, 0, -9.5f, -1, 0x1.400004p+2f, -2, 0},
      // Zero (index 0) above a value below 1.
      {0, 0, 5, -3, 0x1.400002p+2f, -3, 0},
      {-0.0f, 0, -0.0f, 0, -0.0f, 0, 0},
      // Negative operands.
      {-500, 0, -5, 3, -5.5f, 3, 0},
      {123, 6, 456, 3, 0x1.edd2f2p+6f, 6, 0},
      // Very different indices: the last scale step is the smallest float (so 5 steps of
      // 10^-45 come out as 5 × 1.4e-45), one more drops the operand.
      {0, 0, 5, -45, 0x1.c06a6p+2f, -45, 0},
      {0, 0, 5, -46, 0, 0, 0},
      {5, 0, 5, -45, 5, 0, 0},
      {1, 300, 9, -300, 1, 300, 0},
      {1, far, 1, -far, 1, far, 0},
      {-2, -far, 3, far, 3, far, 0},
      // Pairs not in normal form: the index is aligned, a non-finite mantissa becomes 1.
      {50, 1, 1, 0, 501, 0, 0},
      {std::nanf(""), 3, 1, 0, 1, 3, 1},
      {inf, 0, 1, 0, 1, 0, 1},
      {1, 0, inf, -60, 1, 0, 1},
  };
  for (const Row& r : rows) {
    InfiniteFloat a, b;
    a.value = r.av;
    a.index = r.ai;
    b.value = r.bv;
    b.index = r.bi;
    // Addition must not depend on which operand comes first, so each row runs twice with the
    // operands swapped.
    for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
      // A new capture for each sum keeps the warnings of one order out of the count for the other.
      LogCapture log;
      const InfiniteFloat sum = x + y;
      // Comparing bits catches a difference in the last digit and tells -0 from 0, which == on
      // floats would not.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(sum.value), std::bit_cast<std::uint32_t>(r.value))
          << "(" << x.value << ", " << x.index << ") + (" << y.value << ", " << y.index
          << ") gave " << sum.value << ", expected " << r.value;
      EXPECT_EQ(sum.index, r.index) << x.value << " " << x.index << " + " << y.value << " "
                                    << y.index;
      EXPECT_EQ(log.Entries().size(), r.warnings) << x.value << " + " << y.value;
    }
  }
  // A sum that rounds up to the mantissa limit shows the next unit; one just below it does not.
  const InfiniteFloat up = InfiniteFloat(999) + InfiniteFloat(0.99999f);
  const InfiniteFloat below = InfiniteFloat(999) + InfiniteFloat(0.999f);
  EXPECT_EQ(up.ToString(), "1.0K");
  EXPECT_EQ(below.ToString(), "999.9");
  // The two texts shorten differently: one cuts 999.999 down to 999.9, the other rounds it up to a
  // whole 1,000.
  EXPECT_EQ(below.ToStringInt(), "1,000");
  // Adding in place reads the operand it overwrites.
  InfiniteFloat self = InfiniteFloat(600, 3);
  // Both operands are the object being written, so the old mantissa and index must be read before
  // either is replaced.
  self += self;
  EXPECT_IF(self, 1.2f, 6);
}

TEST(InfiniteFloat, ArithmeticWithFloatsAndDoubles) {
  EXPECT_IF(InfiniteFloat(1, 30) + 1.0f, 1.0f, 30);
  EXPECT_IF(InfiniteFloat(1, 3) + 500.0f, 1.5f, 3);
  EXPECT_IF(500.0f + InfiniteFloat(1, 3), 1.5f, 3);
  EXPECT_IF(InfiniteFloat(1, 3) - 1500.0f, -500.0f, 0);
  EXPECT_IF(1500.0f - InfiniteFloat(1, 3), 500.0f, 0);
  EXPECT_IF(InfiniteFloat(2, 3) * 4.0f, 8.0f, 3);
  EXPECT_IF(4.0f * InfiniteFloat(2, 3), 8.0f, 3);
  EXPECT_IF(InfiniteFloat(8, 3) / 4.0f, 2.0f, 3);
  EXPECT_IF(8.0f / InfiniteFloat(4, 3), 2.0f, -3);
  // 2 × 10^3 times 5 × 10^300 is 10^304, which in normal form is 10 × 10^303.
  EXPECT_IF(InfiniteFloat(2, 3) * 5e300, 10.0f, 303);
  EXPECT_IF(5e300 * InfiniteFloat(2, 3), 10.0f, 303);
  EXPECT_IF(InfiniteFloat(1, 303) / 4e300, 250.0f, 0);
  EXPECT_IF(5e300 / InfiniteFloat(2, 3), 2.5f, 297);
  EXPECT_IF(InfiniteFloat(1, 3) + 1e6, 1.001f, 6);
  // A float added to a number far below the float range is not scaled into infinity.
  LogCapture log;
  EXPECT_IF(InfiniteFloat(5, -50) + 1.0f, 1.0f, 0);
  EXPECT_IF(InfiniteFloat(5, -50) - 1.0f, -1.0f, 0);
  EXPECT_IF(1.0f - InfiniteFloat(5, -50), 1.0f, 0);
  EXPECT_EQ(log.Entries().size(), 0u);
}

TEST(InfiniteFloat, ResultsStayNormalAndFollowDoubleArithmetic) {
  // A fixed seed makes each run use the same pairs, so a failure can be repeated.
  PseudoRandom rand(2024);
  for (int i = 0; i < 20000; ++i) {
    const double xa = (1.0 + 9.0 * rand.NextDouble()) * std::pow(10.0, rand.Next(-30, 31));
    const double xb = (1.0 + 9.0 * rand.NextDouble()) * std::pow(10.0, rand.Next(-30, 31));
    const InfiniteFloat a(xa), b(xb);
    // Uses ASSERT so that one broken normal form ends the test instead of filling the output over
    // 20000 rounds.
    ASSERT_TRUE(IsNormal(a)) << xa;
    const InfiniteFloat sum = a + b, prod = a * b, quot = a / b, diff = a - b;
    ASSERT_TRUE(IsNormal(sum) && IsNormal(prod) && IsNormal(quot) && IsNormal(diff)) << xa << xb;
    // Compared as logarithms because the results cover many powers of ten. A tolerance of 1e-5
    // there means about 2 parts in 100000 of the value.
    EXPECT_NEAR(Log10Of(sum), std::log10(xa + xb), 1e-5);
    EXPECT_NEAR(Log10Of(prod), std::log10(xa * xb), 1e-5);
    EXPECT_NEAR(Log10Of(quot), std::log10(xa / xb), 1e-5);
    EXPECT_EQ(a < b, xa < xb);
    EXPECT_EQ(-a < b, -xa < xb);
    EXPECT_EQ(-a < -b, -xa < -xb);
    // When two numbers nearly cancel, a float mantissa has few digits left for the difference. Its
    // sign is therefore only checked if they differ by more than a thousandth.
    if (std::fabs(xa - xb) > 1e-3 * std::max(xa, xb)) {
      EXPECT_EQ(diff.value > 0, xa > xb);
    }
  }
}

TEST(InfiniteFloat, ComparisonsFollowNumericOrder) {
  struct Row {
    InfiniteFloat a, b;
    bool less;
  };
  const InfiniteFloat zero = InfiniteFloat::Zero();
  // The index alone does not decide the order. Zero has index 0 but lies below 5 × 10^-2, and with
  // negative numbers the larger index means the smaller value.
  const Row rows[] = {
      {InfiniteFloat(5, 3), InfiniteFloat(6, 3), true},
      {InfiniteFloat(999), InfiniteFloat(1, 3), true},
      {InfiniteFloat(1, 6), InfiniteFloat(999, 3), false},
      {InfiniteFloat(-5, 3), InfiniteFloat(1), true},   // sign before index
      {InfiniteFloat(-5, 3), InfiniteFloat(-1), true},  // more negative
      {InfiniteFloat(-5, -2), InfiniteFloat(-5), false},
      {zero, InfiniteFloat(5, -2), true},
      {InfiniteFloat(-5, -2), zero, true},
      {zero, zero, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.a < r.b, r.less) << r.a.ToString() << " < " << r.b.ToString();
    // Each row also checks the mirrored and the negated operators, so that all four agree.
    EXPECT_EQ(r.b > r.a, r.less);
    EXPECT_EQ(r.a >= r.b, !r.less);
    EXPECT_EQ(r.b <= r.a, !r.less);
  }
  EXPECT_TRUE(zero <= zero && zero >= zero);
  // Against floats.
  const InfiniteFloat x(1500.0f);
  EXPECT_TRUE(x > 1000.0f && x >= 1500.0f && x <= 1500.0f && x < 1501.0f);
  EXPECT_TRUE(1499.0f < x && 1500.0f <= x && 2000.0f > x && 1500.0f >= x);
  // 10^60 lies above any finite float and 5 × 10^-50 below the smallest one. Turning either into a
  // float first would give infinity or 0 and spoil the comparison.
  EXPECT_TRUE(InfiniteFloat(1, 60) > 3e38f);
  EXPECT_TRUE(InfiniteFloat(-5, 3) < 1.0f);
  EXPECT_TRUE(InfiniteFloat(5, -50) > 0.0f && InfiniteFloat(5, -50) < 1e-40f);
  EXPECT_TRUE(InfiniteFloat(-5, -50) < 0.0f);
  // As with plain floats, every ordering against NaN is false, so >= cannot be the negation of <
  // here.
  EXPECT_FALSE(x < std::nanf("") || x >= std::nanf(""));
}

TEST(InfiniteFloat, PowersRootsAndSeries) {
  EXPECT_IF(InfiniteFloat(2).Pow(10), 1.024f, 3);
  EXPECT_IF(InfiniteFloat(2).Pow(1), 2.0f, 0);
  EXPECT_IF(InfiniteFloat(2).Pow(0), 1.0f, 0);
  EXPECT_IF(InfiniteFloat(2).Pow(-2), 2.5f, -1);
  // (10, 3) is 10^4, and its hundredth power 10^400 is written as 10 × 10^399.
  EXPECT_IF(InfiniteFloat(10, 3).Pow(100), 10.0f, 399);
  // Half of index 3 is no whole number, so the odd power of ten has to go into the mantissa: the
  // root of 1000 is 31.62 with index 0.
  EXPECT_NEAR(InfiniteFloat(1, 3).Sqrt().value, 31.62f, 0.01f);
  EXPECT_EQ(InfiniteFloat(1, 3).Sqrt().index, 0);
  EXPECT_IF(InfiniteFloat(16, 6).Sqrt(), 4.0f, 3);
  EXPECT_IF(InfiniteFloat(4, -2).Sqrt(), 2.0f, -1);
  EXPECT_NEAR(Log10Of(InfiniteFloat(1, -3).Sqrt()), -1.5, 1e-5);
  // The root of a negative number is 0, not NaN.
  EXPECT_IF(InfiniteFloat(-4).Sqrt(), 0.0f, 0);
  EXPECT_NEAR(InfiniteFloat(1).Exp().ToFloat(), 2.7182817f, 1e-5f);
  EXPECT_NEAR(InfiniteFloat(-1).Exp().ToFloat(), 0.36787944f, 1e-5f);
  EXPECT_NEAR(InfiniteFloat(10).Log().ToFloat(), 2.3025851f, 1e-4f);
  EXPECT_NEAR(InfiniteFloat(0.5f).Log().ToFloat(), -0.6931472f, 1e-5f);
  // The logarithm of 10^100 is 100 × 2.302585, which is 230.2585, taken from a number no float can
  // hold.
  EXPECT_NEAR(InfiniteFloat(1, 100).Log().ToFloat(), 230.25851f, 1e-3f);
  EXPECT_NEAR(InfiniteFloat(3).Pow(0.5f).ToFloat(), 1.7320508f, 1e-4f);
  EXPECT_IF(InfiniteFloat::Factorial(0), 1.0f, 0);
  EXPECT_IF(InfiniteFloat::Factorial(5), 120.0f, 0);
  EXPECT_NEAR(Log10Of(InfiniteFloat::Factorial(20)), std::log10(2432902008176640000.0), 1e-5);
  // A looser tolerance than for 20!, since the rounding errors of many more factors add up.
  EXPECT_NEAR(Log10Of(InfiniteFloat::Factorial(1000)), 2567.6046, 1e-2);
}

TEST(InfiniteFloat, FloorAndConversions) {
  EXPECT_IF(InfiniteFloat(12.96f).Floor(), 12.0f, 0);
  EXPECT_IF(InfiniteFloat(1234.5f).Floor(), 1.234f, 3);
  // Floor goes toward minus infinity: -1.5 becomes -2, and -1234.5 becomes -1235 as an integer.
  EXPECT_IF(InfiniteFloat(-1.5f).Floor(), -2.0f, 0);
  EXPECT_IF(InfiniteFloat(5, -2).Floor(), 0.0f, 0);
  EXPECT_IF(InfiniteFloat(1.5f, 6).Floor(), 1.5f, 6);
  EXPECT_EQ(InfiniteFloat(1234.5f).FloorToInt(), 1234);
  EXPECT_EQ(InfiniteFloat(-1234.5f).FloorToInt(), -1235);
  // Values too large for int stop at its limits. ToFloat instead gives infinity, and ToULong stops
  // at its maximum and returns 0 for negative values.
  EXPECT_EQ(InfiniteFloat(5, 30).FloorToInt(), std::numeric_limits<int>::max());
  EXPECT_EQ(InfiniteFloat(-5, 30).FloorToInt(), std::numeric_limits<int>::min());
  EXPECT_FLOAT_EQ(InfiniteFloat(1.5f, 3).ToFloat(), 1500.0f);
  EXPECT_FLOAT_EQ(InfiniteFloat(5, -2).ToFloat(), 0.05f);
  EXPECT_TRUE(std::isinf(InfiniteFloat(1, 39).ToFloat()));
  EXPECT_EQ(InfiniteFloat(1.5f, 3).ToULong(), 1500u);
  EXPECT_EQ(InfiniteFloat(1.23456f, 9).ToULong(), 1234560000u);
  // A float mantissa holds about seven digits, so near 1.8e19 neighbouring values are about 2e12
  // apart and an exact match cannot be asked for.
  EXPECT_NEAR(double(InfiniteFloat(18446744073709551615ull).ToULong()), 1.8446744e19, 1e13);
  EXPECT_EQ(InfiniteFloat(1, 30).ToULong(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(InfiniteFloat(-5, 3).ToULong(), 0u);
  EXPECT_EQ(InfiniteFloat(-5, 30).ToULong(), 0u);
  EXPECT_IF(InfiniteFloat::Lerp(InfiniteFloat::Zero(), InfiniteFloat(1, 3), 0.5f), 500.0f, 0);
  // The fraction is not limited to 1: 1 + (3 - 1) × 2 = 5.
  EXPECT_IF(InfiniteFloat::Lerp(InfiniteFloat(1), InfiniteFloat(3), 2.0f), 5.0f, 0);
}

TEST(InfiniteFloat, ShortScaleText) {
  struct Row {
    InfiniteFloat x;
    const char* text;     // ToString()
    const char* integer;  // ToStringInt()
  };
  // ToString cuts to one decimal, so 12.96 shows 12.9. The integer text drops the decimals only
  // for numbers without a unit or exponent, and there it rounds, giving 13. From 10^18 on an
  // exponent replaces the unit, and below 1 the exponent form has two decimals.
  const Row rows[] = {
      {InfiniteFloat(1234), "1.2K", "1.2K"},
      {InfiniteFloat(12345678), "12.3M", "12.3M"},
      {InfiniteFloat(999), "999.0", "999"},
      {InfiniteFloat(5, 20), "5.0e20", "5.0e20"},
      {InfiniteFloat(0.05), "5.00e-2", "0"},
      {InfiniteFloat(12.96f), "12.9", "13"},
      {InfiniteFloat(1, 15), "1.0Q", "1.0Q"},
      {InfiniteFloat(999.9f, 15), "999.9Q", "999.9Q"},
      {InfiniteFloat(1, 18), "1.0e18", "1.0e18"},
      {InfiniteFloat(-1234), "-1.3K", "-1.3K"},  // floors toward minus infinity
      {InfiniteFloat(-5), "-5.0", "-5"},
      {InfiniteFloat::Zero(), "0.0", "0"},
      {InfiniteFloat(1.2345f, 3000), "1.2e3000", "1.2e3000"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.x.ToString(), r.text);
    EXPECT_EQ(r.x.ToStringInt(), r.integer);
  }
  // The first argument is the number of decimals, again cut and not rounded.
  EXPECT_EQ(InfiniteFloat(12345678).ToString(2), "12.34M");
  EXPECT_EQ(InfiniteFloat(1.23999f, 3000).ToString(2), "1.23e3000");
  EXPECT_EQ(InfiniteFloat(1234).ToString(0), "1K");
  // The second argument moves the point where units begin. With 9, a number with index 3 is
  // written out in full with group separators.
  EXPECT_EQ(InfiniteFloat(999999).ToString(1, 9), "999,999.0");
  EXPECT_EQ(InfiniteFloat(999999).ToStringInt(1, 9), "999,999");
  EXPECT_EQ(InfiniteFloat::CreateInstance(5, -2).ToString(1, -5), "5.0e-2");
  const std::vector<std::string> units = {"", "k"};
  EXPECT_EQ(InfiniteFloat(1234).ToString(units), "1.2k");
  // The list ends at the thousands, so index 6 finds no unit and falls back to the exponent.
  EXPECT_EQ(InfiniteFloat(1234567).ToString(units), "1.2e6");
  // A composite format receives the short-scale text.
  EXPECT_EQ(NumberFormat::Format("{0} coins", InfiniteFloat(1234)), "1.2K coins");
}

TEST(InfiniteFloat, ShortScaleTextFollowsTheNumberFormat) {
  // The first string separates groups and the second marks decimals, as 999.999,0 shows.
  NumberFormat::SetCurrent({".", ","});
  EXPECT_EQ(InfiniteFloat(999999).ToString(1, 9), "999.999,0");
  EXPECT_EQ(InfiniteFloat(1234).ToString(), "1,2K");
  EXPECT_EQ(InfiniteFloat(0.05).ToString(), "5,00e-2");
  // The format is shared state. Without the reset, tests that run later would see the comma as the
  // decimal mark.
  NumberFormat::ResetCurrent();
  EXPECT_EQ(InfiniteFloat(1234).ToString(), "1.2K");
}

TEST(InfiniteFloat, JapaneseGroupingText) {
  struct Row {
    InfiniteFloat x;
    const char* text;     // ToChineseNumerals()
    const char* integer;  // ToChineseNumeralsInt()
  };
  // Units here change every four digits: 12345678 is 1234.5 × 10^4. The last unit stands for 10^48
  // and covers numbers up to index 51. Beyond that the text gives the index less 51 after the plus
  // sign, so 10^52 shows +1.
  const Row rows[] = {
      {InfiniteFloat(12345), "1.2万", "1.2万"},
      {InfiniteFloat(12345678), "1234.5万", "1234.5万"},
      {InfiniteFloat(123456789), "1.2億", "1.2億"},
      {InfiniteFloat(5000), "5000.0", "5000"},
      {InfiniteFloat(1, 52), "1.00極+1", "1.00極+1"},
      {InfiniteFloat(0.05), "5.0極+-2", "0"},
      {InfiniteFloat(5.67f), "5.6", "6"},
      {InfiniteFloat(999.9f), "999.9", "1000"},
      {InfiniteFloat(1, 48), "1.0極", "1.0極"},
      {InfiniteFloat(9.99f, 51), "9990.0極", "9990.0極"},
      {InfiniteFloat(-12345), "-1.3万", "-1.3万"},
      {InfiniteFloat::Zero(), "0.0", "0"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.x.ToChineseNumerals(), r.text);
    EXPECT_EQ(r.x.ToChineseNumeralsInt(), r.integer);
  }
  const std::vector<std::string> units = {"", "man"};
  EXPECT_EQ(InfiniteFloat(12345).ToChineseNumerals(units, "max"), "1.2man");
  // The list stops at the unit for 10^4, so this number goes to the given largest unit. Its index
  // is 8, and 8 - 51 gives the -43.
  EXPECT_EQ(InfiniteFloat(123456789).ToChineseNumerals(units, "max"), "1.23max+-43");
  // The integer text of a number this far below 1 is plain 0, whichever units are passed.
  EXPECT_EQ(InfiniteFloat(5, -3).ToChineseNumeralsInt(units, "max"), "0");
}

}  // namespace
}  // namespace tl
