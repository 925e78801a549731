/*
 * Checks number formatting and small helpers for bool, int, float and color values against fixed
 * expected results. Most tests build a table of rows and compare them in one loop; several format
 * their texts while the table is built, so an exception there ends the test before the first
 * comparison. The separators used by formatting calls are shared state, and expectations such as
 * "1,234,567" hold only while the defaults are in force. The one test that changes them does so
 * through a scoped guard that resets them when its block ends. Checks of random choices fix the
 * seed where they measure frequencies.
 */
#include "util/NumberFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/core/Random.h"
#include "util/BoolExtensions.h"
#include "util/ColorExtensions.h"
#include "util/FloatExtentions.h"
#include "util/IntExtensions.h"

namespace tl {
namespace {

// Restores the invariant separators after a test that changes them.
struct SeparatorGuard {
  // The previous setting isn't saved, so guards must not be nested: when an inner one ends, the
  // defaults return, not the outer guard's separators.
  explicit SeparatorGuard(NumberFormatInfo info) { NumberFormat::SetCurrent(std::move(info)); }
  ~SeparatorGuard() { NumberFormat::ResetCurrent(); }
};

TEST(NumberFormat, StandardAndCompositeFormats) {
  struct Row {
    std::string text, expected;
  };
  const double nan = std::nan("");
  // The carry may lengthen the number: 999.96f at one decimal becomes 1,000.0. The D width counts
  // digits without the sign, so -5 with D2 is -05. Hex length for negative values follows the
  // argument type: -1 gives 8 digits as int and 16 as int64_t. 16777216.5 is 2^24 + 0.5, which a
  // float can't hold, so a detour through float would break that row. Likewise 0.1f must print as
  // 0.1, not with the extra digits it shows once widened to double. A positive alignment pads on
  // the left, a negative one on the right.
  const Row rows[] = {
      {NumberFormat::Format("{0:N2}", 1234567.891), "1,234,567.89"},
      {NumberFormat::Format("{0:N1}", 999.96f), "1,000.0"},
      {NumberFormat::Format("{0:N0}", 12.5f), "13"},  // halves away from zero
      {NumberFormat::Format("{0:N0}", -12.5f), "-13"},
      {NumberFormat::Format("{0:N0}", -0.4f), "0"},  // no sign on a zero result
      {NumberFormat::Format("{0:F1}", -0.0f), "0.0"},
      {NumberFormat::Format("{0:F2}", 0.125), "0.13"},
      {NumberFormat::Format("{0:F2}", 1.2345e-7f), "0.00"},
      {NumberFormat::Format("{0:F1}", 1e10f), "10000000000.0"},
      {NumberFormat::Format("{0:N1}", 1e10f), "10,000,000,000.0"},
      {NumberFormat::Format("{0:N}", 2.5), "2.50"},
      {NumberFormat::Format("{0:F12}", 0.5), "0.500000000000"},
      // Exact halves round away from zero whatever the size and the number of decimals.
      {NumberFormat::Format("{0:F0}", 2.5), "3"},
      {NumberFormat::Format("{0:F0}", 16777216.5), "16777217"},
      {NumberFormat::Format("{0:F0}", -16777216.5), "-16777217"},
      {NumberFormat::Format("{0:F0}", 1000000000.5), "1000000001"},
      {NumberFormat::Format("{0:N0}", 999999999999.5), "1,000,000,000,000"},
      {NumberFormat::Format("{0:F10}", 0.00048828125), "0.0004882813"},
      {NumberFormat::Format("{0:F10}", -0.00048828125), "-0.0004882813"},
      {NumberFormat::Format("{0:F1}", 1e10 + 0.25), "10000000000.3"},
      {NumberFormat::Format("{0:F0}", 4503599627370495.5), "4503599627370496"},
      {NumberFormat::Format("{0:F1}", 0.35), "0.3"},  // 0.35 is stored below the half
      {NumberFormat::Format("{0:F2}", nan), "NaN"},
      {NumberFormat::Format("{0:N2}", -std::numeric_limits<float>::infinity()), "-Infinity"},
      {NumberFormat::Format("{0:N2}", 1234), "1,234.00"},
      {NumberFormat::Format("{0:F0}", 0), "0"},
      {NumberFormat::Format("{0:D2}", 5), "05"},
      {NumberFormat::Format("{0:D2}", -5), "-05"},
      {NumberFormat::Format("{0:D3}", 1234), "1234"},
      {NumberFormat::Format("{0:D}", 0ull), "0"},
      {NumberFormat::Format("{0:#,0}", 1234567), "1,234,567"},
      {NumberFormat::Format("{0:#,0}", -1234), "-1,234"},
      {NumberFormat::Format("{0:#,0}", 999), "999"},
      {NumberFormat::Format("{0:#,0}", INT64_MIN), "-9,223,372,036,854,775,808"},
      {NumberFormat::Format("{0:#,0}", 1234.5), "1,235"},
      {NumberFormat::Format("{0:X}", 255), "FF"},
      {NumberFormat::Format("{0:X}", -1), "FFFFFFFF"},
      {NumberFormat::Format("{0:X}", std::int64_t{-1}), "FFFFFFFFFFFFFFFF"},
      {NumberFormat::Format("{0:x4}", 255u), "00ff"},
      {NumberFormat::Format("{0}", 1.5f), "1.5"},
      {NumberFormat::Format("{0}", 0.1f), "0.1"},
      {NumberFormat::Format("{0}", 1e20f), "1E+20"},
      {NumberFormat::Format("{0}", 1234567.0f), "1234567"},
      {NumberFormat::Format("{0}", -2.5e-7), "-2.5E-07"},
      {NumberFormat::Format("{0}", 0.0001), "0.0001"},
      {NumberFormat::Format("{0}", 123456789012345.0), "123456789012345"},
      {NumberFormat::Format("{0}", -42), "-42"},
      {NumberFormat::Format("{0}", true), "True"},
      {NumberFormat::Format("{0}{1}", 3, "日"), "3日"},
      {NumberFormat::Format("{1}-{0}-{1}", 'a', std::string("b")), "b-a-b"},
      {NumberFormat::Format("{{{0}}}", 7), "{7}"},
      {NumberFormat::Format("{0,5}|{1,-4}|", 42, 7), "   42|7   |"},
      {NumberFormat::Format("{0:D2}:{1:D2}", 62, 5), "62:05"},
      {NumberFormat::Format("plain"), "plain"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.text, r.expected);
}

TEST(NumberFormat, MalformedPatternsAndFormatsThrow) {
  // With 5 as the only argument, {1} is well formed but its index is out of range. The others lack
  // a closing brace, an index, a numeric index, an opening brace or the width after the comma.
  const char* patterns[] = {"{0", "{1}", "{}", "{a}", "}", "x{0:D2", "{0,}"};
  for (const char* p : patterns)
    EXPECT_THROW(NumberFormat::Format(p, 5), std::invalid_argument) << p;
  // Q is an unknown specifier, and N2x has a stray character after a valid one; both must be
  // rejected, not ignored.
  EXPECT_THROW(NumberFormat::Format("{0:Q}", 5), std::invalid_argument);
  EXPECT_THROW(NumberFormat::Format("{0:N2x}", 5), std::invalid_argument);
  // D and X take integers only, while N and F accept both kinds, as the N2 row for the int 1234
  // shows.
  EXPECT_THROW(NumberFormat::Format("{0:D2}", 1.5f), std::invalid_argument);
  EXPECT_THROW(NumberFormat::Format("{0:X}", 1.5), std::invalid_argument);
}

TEST(NumberFormat, SeparatorsFollowTheSetting) {
  // The defaults are checked first, so a setting left behind by an earlier test in the same
  // process shows up here.
  EXPECT_EQ(NumberFormat::Current().groupSeparator, ",");
  EXPECT_EQ(NumberFormat::Current().decimalSeparator, ".");
  {
    // The no-break space takes more than one byte in UTF-8, so code that handles a separator as a
    // single char fails here. The braces around this block matter: the guard must be destroyed
    // before the check that the defaults are back.
    SeparatorGuard guard({"\u00a0", ","});
    EXPECT_EQ(NumberFormat::Format("{0:N2}", 1234567.5), "1\u00a0234\u00a0567,50");
    EXPECT_EQ(NumberFormat::Format("{0:F1}", 2.25f), "2,3");
    // The plain form without a specifier also takes its decimal separator from the setting.
    EXPECT_EQ(NumberFormat::Format("{0}", 2.5f), "2,5");
    EXPECT_EQ(IntExtensions::ToStringWithDigitCommas(1234567), "1\u00a0234\u00a0567");
    // The metric prefix works on its own comma and point.
    EXPECT_EQ(IntExtensions::ToMetricPrefix(1234567), "1.2M");
  }
  EXPECT_EQ(NumberFormat::Format("{0:N2}", 1234.5), "1,234.50");
  // An explicit setting can also be passed per call.
  std::string out;
  // The defaults are in force again here, so the apostrophe can only come from the setting passed
  // in.
  NumberFormat::AppendFixed(out, 1234.5, 1, true, NumberFormatInfo{"'", "."});
  EXPECT_EQ(out, "1'234.5");
}

TEST(BoolExtensions, ToIntAndPlusMinus) {
  EXPECT_EQ(BoolExtensions::ToInt(true), 1);
  EXPECT_EQ(BoolExtensions::ToInt(false), 0);
  EXPECT_EQ(BoolExtensions::ToIntPlusMinus(true), 1);
  EXPECT_EQ(BoolExtensions::ToIntPlusMinus(false), -1);
}

TEST(IntExtensions, ParityAndDigits) {
  // The remainder takes the sign of the dividend, so -3 % 2 is -1. A parity test that compares
  // with 1 would miss negative odd values.
  for (int v : {-3, -2, 0, 1, 7, INT_MIN, INT_MAX}) {
    EXPECT_EQ(IntExtensions::IsOdd(v), v % 2 != 0) << v;
    EXPECT_NE(IntExtensions::IsOdd(v), IntExtensions::IsEven(v)) << v;
  }
  struct Row {
    int value, i, digit;
  };
  // Position 1 is the units digit: for 12345 and 3, dropping two digits leaves 123, whose last
  // digit is 3. Positions below 1 or beyond the number give 0. The digit keeps the sign of the
  // value, and INT_MIN must work although its negation doesn't fit in an int. Positions 11 and 40
  // need powers of ten beyond 32 and 64 bits, so the power must not be allowed to overflow.
  const Row rows[] = {{12345, 1, 5},  {12345, 3, 3},   {12345, 5, 1},          {12345, 6, 0},
                      {12345, 0, 0},  {12345, -1, 0},  {-123, 1, -3},          {-123, 3, -1},
                      {INT_MAX, 10, 2}, {INT_MIN, 10, -2}, {INT_MAX, 11, 0},   {7, 40, 0}};
  for (const Row& r : rows) EXPECT_EQ(IntExtensions::PickUp(r.value, r.i), r.digit) << r.value << " " << r.i;
}

TEST(IntExtensions, WeightedChoice) {
  PseudoRandom rand(99);
  // The result is an index into the weights, and an entry of weight 0 must not be picked, even at
  // the edges of the range.
  const int onlyMiddle[] = {0, 5, 0};
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(IntExtensions::RandomChooseRatio(rand, onlyMiddle), 1);
  // -1 means that there is nothing to choose: the weights sum to 0, the span is empty or, as with
  // -4 and 2, the sum is negative.
  const int none[] = {0, 0, 0};
  EXPECT_EQ(IntExtensions::RandomChooseRatio(rand, none), -1);
  EXPECT_EQ(IntExtensions::RandomChooseRatio(rand, std::span<const int>{}), -1);
  const int negative[] = {-4, 2};
  EXPECT_EQ(IntExtensions::RandomChooseRatio(rand, negative), -1);
  // The sum is one more than INT_MAX and must be reported instead of wrapping to a negative total,
  // which would look like the -1 case.
  const int huge[] = {INT_MAX, 1};
  EXPECT_THROW(IntExtensions::RandomChooseRatio(rand, huge), std::invalid_argument);
  // A sum of exactly INT_MAX is still inside the range.
  const int top[] = {0, INT_MAX};
  EXPECT_EQ(IntExtensions::RandomChooseRatio(rand, top), 1);
  // Index 1 has a chance of only 1 in INT_MAX, but it is a valid result, so both are accepted.
  const int topSplit[] = {INT_MAX - 1, 1};
  const int pick = IntExtensions::RandomChooseRatio(rand, topSplit);
  EXPECT_TRUE(pick == 0 || pick == 1) << pick;

  // Frequencies follow the weights; the same seed repeats the same choices.
  const int weights[] = {1, 3, 0, 4};
  int counts[4] = {};
  PseudoRandom a(7), b(7);
  // The weights sum to 8, so about 10000, 30000, 0 and 40000 picks are expected. The tolerance of
  // 0.01 equals 800 picks, over five standard deviations (about 141 for the weight 4).
  const int n = 80000;
  for (int i = 0; i < n; ++i) {
    int k = IntExtensions::RandomChooseRatio(a, weights);
    // These bounds must be fatal and come before the count, since an index of -1 or 4 would write
    // outside the array.
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 4);
    // Both generators stay in step only if each call draws the same amount from equal states.
    ASSERT_EQ(k, IntExtensions::RandomChooseRatio(b, weights));
    ++counts[k];
  }
  EXPECT_NEAR(counts[0] / double(n), 1.0 / 8, 0.01);
  EXPECT_NEAR(counts[1] / double(n), 3.0 / 8, 0.01);
  EXPECT_EQ(counts[2], 0);
  EXPECT_NEAR(counts[3] / double(n), 4.0 / 8, 0.01);

  // The overloads without a generator: a fresh generator, and the global one.
  const int two[] = {1, 1};
  bool seen[2] = {};
  // At even odds, 200 calls miss one of the two values with a chance of 2 in 2^200, so no fixed
  // seed is needed.
  for (int i = 0; i < 200; ++i) seen[IntExtensions::RandomChooseRatio(two)] = true;
  EXPECT_TRUE(seen[0] && seen[1]);
  bool plus = false, minus = false;
  for (int i = 0; i < 200; ++i) {
    int s = IntExtensions::RandomPlusMinus();
    ASSERT_TRUE(s == 1 || s == -1);
    (s == 1 ? plus : minus) = true;
  }
  EXPECT_TRUE(plus && minus);
}

TEST(IntExtensions, Texts) {
  EXPECT_EQ(IntExtensions::ToStringWithDigitCommas(1234567), "1,234,567");
  EXPECT_EQ(IntExtensions::ToStringWithDigitCommas(-1000), "-1,000");
  EXPECT_EQ(IntExtensions::ToStringWithDigitCommas(0), "0");
  EXPECT_EQ(IntExtensions::ToTimeString(125), "02:05");
  // This integer form has no hours: 3725 is 62 * 60 + 5, and the minutes run past 59.
  EXPECT_EQ(IntExtensions::ToTimeString(3725), "62:05");
  EXPECT_EQ(IntExtensions::ToTimeString(5), "00:05");

  struct Row {
    long long number;
    const char* text;
  };
  // Numbers are read in groups of four digits, marked 万, 億, 兆 and 京, and a group of zeros is left
  // out: 100010000 is 一億一万. A 1 is not written before 十, 百 or 千, but it is before a group mark,
  // hence 千一 for 1001 and 一万 for 10000. Negative values fall back to plain digits.
  const Row kanji[] = {
      {0, "〇"},
      {-5, "-5"},
      {1, "一"},
      {10, "十"},
      {11, "十一"},
      {110, "百十"},
      {1001, "千一"},
      {10000, "一万"},
      {12345, "一万二千三百四十五"},
      {110000, "十一万"},
      {2000000, "二百万"},
      {10000000, "千万"},
      {100000000, "一億"},
      {100010000, "一億一万"},
      {LLONG_MAX, "九百二十二京三千三百七十二兆三百六十八億五千四百七十七万五千八百七"},
  };
  for (const Row& r : kanji) EXPECT_EQ(IntExtensions::ToChineseNumerals(r.number), r.text);
  // The table passes long long; these calls pass int and long, which must compile without
  // ambiguity and give the same text.
  EXPECT_EQ(IntExtensions::ToChineseNumerals(12345), "一万二千三百四十五");
  EXPECT_EQ(IntExtensions::ToChineseNumerals(12345L), "一万二千三百四十五");

  struct Metric {
    std::uint64_t value;
    int decimals;
    const char* text;
  };
  // Digits are cut, not rounded: 1999 is 1.9k. Decimals stop where the number has no more digits,
  // so 1234 with 9 decimals gives 1.234k. Below 1000 there is neither prefix nor decimal part.
  const Metric metric[] = {
      {0, 1, "0"},        {999, 1, "999"},         {1000, 1, "1.0k"},
      {1999, 1, "1.9k"},  {1234567, 1, "1.2M"},    {UINT64_MAX, 1, "18.4E"},
      {1234567, 3, "1.234M"}, {1234567, 5, "1.23456M"}, {1234567, 0, "1M"},
      {1234, 9, "1.234k"},
  };
  for (const Metric& m : metric)
    EXPECT_EQ(IntExtensions::ToMetricPrefix(m.value, m.decimals), m.text) << m.value;
}

TEST(FloatExtentions, FloorAndEpsilon) {
  // This check is exact: the value is one float step above 2^-23. The next one allows 4 units in
  // the last place and couldn't tell the two apart.
  EXPECT_EQ(FloatExtentions::Epsilon, std::nextafter(0x1p-23f, 1.0f));
  EXPECT_FLOAT_EQ(FloatExtentions::Epsilon, 1.1920930e-7f);
  struct Row {
    float f;
    unsigned i;
    float floored;
  };
  // Rounding goes toward negative infinity, so -1.01 at one decimal is -1.1. With 50 or 60
  // decimals the scale 10^i is beyond float range, and the value must come back unchanged;
  // multiplying 0 by infinity would give NaN.
  const Row rows[] = {{1.99f, 1, 1.9f},   {-1.01f, 1, -1.1f}, {2.7f, 0, 2.0f},
                      {-2.5f, 0, -3.0f},  {1.23456f, 3, 1.234f}, {-0.001f, 2, -0.01f},
                      {5.0f, 50, 5.0f},   {0.0f, 60, 0.0f}};
  for (const Row& r : rows) EXPECT_FLOAT_EQ(FloatExtentions::Floor(r.f, r.i), r.floored) << r.f;
  EXPECT_EQ(FloatExtentions::PowerOfTen(0), 1.0f);
  // 10^-46 is below half of the smallest subnormal float and becomes 0, while 10^39 is above the
  // largest finite float and becomes infinity.
  EXPECT_EQ(FloatExtentions::PowerOfTen(-46), 0.0f);
  EXPECT_TRUE(std::isinf(FloatExtentions::PowerOfTen(39)));
}

TEST(FloatExtentions, ClockTexts) {
  // 75.5 splits into 1 minute, 15 seconds and 500 milliseconds. Hours appear only when they aren't
  // zero, and whole days drop out, so 86400 reads as zero. Rounding to milliseconds must come
  // before the split, or 59.9996 couldn't carry into the minute.
  EXPECT_EQ(FloatExtentions::ToTimeString(75.5f), "01'15\"500");
  EXPECT_EQ(FloatExtentions::ToTimeString(3675.5f), "01:01'15\"500");
  EXPECT_EQ(FloatExtentions::ToTimeString(86400.0f), "00'00\"000");
  EXPECT_EQ(FloatExtentions::ToTimeString(59.9996f), "01'00\"000");  // nearest millisecond
  EXPECT_EQ(FloatExtentions::ToTimerString(3725.0f), "01:02:05");
  // Leading zero parts are dropped, but zeros after the first shown part stay: 3605 keeps its 00
  // minutes.
  EXPECT_EQ(FloatExtentions::ToTimerString(65.0f), "01:05");
  EXPECT_EQ(FloatExtentions::ToTimerString(5.0f), "05");
  EXPECT_EQ(FloatExtentions::ToTimerString(3605.0f), "01:00:05");
  EXPECT_THROW(FloatExtentions::ToTimeString(std::nanf("")), std::invalid_argument);
  EXPECT_THROW(FloatExtentions::ToTimerString(1e30f), std::overflow_error);
}

// The timer rows expect the last unit shown to be one higher: 45 seconds read 46秒, and 3600 read
// 1h00m01s. With false as the last argument only the largest unit remains, so 90 seconds become 2分
// and 90061 become 2d.
TEST(FloatExtentions, WordedDurations) {
  struct Row {
    std::string text, expected;
  };
  // 90061 is 86400 + 3600 + 60 + 1, one of each unit. The first part shown isn't padded, while
  // later ones have two digits. Zero parts are skipped unless the flag is true: 3600 gives 1時間 or
  // 1時間00分00秒. When a larger unit isn't passed, its amount stays in the largest one given, so
  // 90061 without days gives 25h01m01s.
  const Row rows[] = {
      {FloatExtentions::ToTimeStringJ(90061.0f), "1日01時間01分01秒"},
      {FloatExtentions::ToTimeStringJ(90061.0f, true), "1日01時間01分01秒"},
      {FloatExtentions::ToTimeStringJ(3600.0f), "1時間"},
      {FloatExtentions::ToTimeStringJ(3600.0f, true), "1時間00分00秒"},
      {FloatExtentions::ToTimeStringJ(86405.0f), "1日05秒"},
      {FloatExtentions::ToTimeStringJ(0.0f), "0秒"},
      {FloatExtentions::ToTimeString(3725.0f, "s", "m"), "62m05s"},
      {FloatExtentions::ToTimeString(90061.0f, "s", "m", "h"), "25h01m01s"},
      {FloatExtentions::ToTimeString(3725.0f, "", "m"), "62m"},
      {FloatExtentions::ToTimeString(3725.0f, ""), ""},
      {FloatExtentions::ToTimerString(90.0f, "秒", "分", "", "", false), "2分"},
      {FloatExtentions::ToTimerString(45.0f, "秒", "分", "", "", false), "46秒"},
      {FloatExtentions::ToTimerString(119.0f, "秒", "分", "", "", true), "1分60秒"},
      {FloatExtentions::ToTimerString(3600.0f, "s", "m", "h", "", true), "1h00m01s"},
      {FloatExtentions::ToTimerString(90061.0f, "s", "m", "h", "d", false), "2d"},
      {FloatExtentions::ToTimerStringJ(59.0f), "1分00秒"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.text, r.expected);
}

TEST(FloatExtentions, EasingCurves) {
  using F = float (*)(float);
  struct Row {
    const char* name;
    F f;
    float quarter, half;
  };
  const float s45 = 0.70710677f;
  // The out curves mirror the in curves as 1 - in(1 - t): OutCubic at 0.25 is 1 - 0.75^3 =
  // 0.578125. The in-out curves run the in curve at double speed and half height up to the middle:
  // InOutQuadratic at 0.25 is 0.5^2 / 2 = 0.125.
  const Row rows[] = {
      {"InQuadratic", FloatExtentions::EaseInQuadratic, 0.0625f, 0.25f},
      {"OutQuadratic", FloatExtentions::EaseOutQuadratic, 0.4375f, 0.75f},
      {"InOutQuadratic", FloatExtentions::EaseInOutQuadratic, 0.125f, 0.5f},
      {"InCubic", FloatExtentions::EaseInCubic, 0.015625f, 0.125f},
      {"OutCubic", FloatExtentions::EaseOutCubic, 0.578125f, 0.875f},
      {"InOutCubic", FloatExtentions::EaseInOutCubic, 0.0625f, 0.5f},
      {"InQuartic", FloatExtentions::EaseInQuartic, 0.00390625f, 0.0625f},
      {"OutQuartic", FloatExtentions::EaseOutQuartic, 0.68359375f, 0.9375f},
      {"InOutQuartic", FloatExtentions::EaseInOutQuartic, 0.03125f, 0.5f},
      {"InQuintic", FloatExtentions::EaseInQuintic, 0.0009765625f, 0.03125f},
      {"OutQuintic", FloatExtentions::EaseOutQuintic, 0.7626953f, 0.96875f},
      {"InOutQuintic", FloatExtentions::EaseInOutQuintic, 0.015625f, 0.5f},
      {"InSinusoidal", FloatExtentions::EaseInSinusoidal, 1.0f - 0.9238795f, 1.0f - s45},
      {"OutSinusoidal", FloatExtentions::EaseOutSinusoidal, 0.38268343f, s45},
      {"InOutSinusoidal", FloatExtentions::EaseInOutSinusoidal, (1.0f - s45) / 2, 0.5f},
      {"InCircular", FloatExtentions::EaseInCircular, 1.0f - 0.9682458f, 1.0f - 0.8660254f},
      {"OutCircular", FloatExtentions::EaseOutCircular, 0.66143783f, 0.8660254f},
      {"InOutCircular", FloatExtentions::EaseInOutCircular, (1.0f - 0.8660254f) / 2, 0.5f},
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(r.f(0.0f), 0.0f, 1e-6f) << r.name;
    EXPECT_NEAR(r.f(1.0f), 1.0f, 1e-6f) << r.name;
    EXPECT_NEAR(r.f(0.25f), r.quarter, 1e-6f) << r.name;
    EXPECT_NEAR(r.f(0.5f), r.half, 1e-6f) << r.name;
    // The check is chosen by name, so a new in-out row gets it only if its name starts with InOut.
    if (std::string(r.name).starts_with("InOut")) {
      EXPECT_NEAR(r.f(0.75f), 1.0f - r.f(0.25f), 1e-6f) << r.name << " (in-out symmetry)";
    }
  }
  EXPECT_FLOAT_EQ(FloatExtentions::EaseInQuadratic(2.0f), 4.0f);  // not clamped
}

TEST(ColorExtensions, ClampedArithmeticAndCodes) {
  // 0.9 + 0.5 is clamped to 1.0. The result is the base for the checks below, and comparing whole
  // colors also shows that the other channels stay unchanged.
  const Color c = ColorExtensions::AddR(Color(0.9f, 0.2f, 0.3f, 0.4f), 0.5f);
  EXPECT_EQ(c, Color(1.0f, 0.2f, 0.3f, 0.4f));
  EXPECT_EQ(ColorExtensions::SetA(c, -1.0f), Color(1.0f, 0.2f, 0.3f, 0.0f));
  EXPECT_EQ(ColorExtensions::AddG(c, -0.5f).g, 0.0f);
  EXPECT_FLOAT_EQ(ColorExtensions::AddB(c, 0.25f).b, 0.55f);
  EXPECT_FLOAT_EQ(ColorExtensions::AddA(c, 0.1f).a, 0.5f);
  EXPECT_EQ(ColorExtensions::SetR(c, 2.0f).r, 1.0f);
  EXPECT_EQ(ColorExtensions::SetG(c, 0.5f).g, 0.5f);
  EXPECT_EQ(ColorExtensions::SetB(c, 0.0f).b, 0.0f);
  // Each channel, alpha included, is added and clamped by itself: 1.25 becomes 1, and -0.25
  // becomes 0. The inputs are exact in binary, so the sums carry no rounding error.
  const Color sum = ColorExtensions::Add({0.5f, 0.5f, 0.5f, 0.5f}, {0.75f, 0.25f, -0.75f, 0.25f});
  EXPECT_EQ(sum, Color(1.0f, 0.75f, 0.0f, 0.75f));
  EXPECT_EQ(ColorExtensions::invisibleWhite, Color(1, 1, 1, 0));

  struct Row {
    Color c;
    const char* code;
  };
  // Alpha doesn't enter the code. Each channel is clamped, scaled by 255, rounded and written as
  // two hex digits: 0.2 gives 51, which is 33. NaN must come out as 00.
  const Row rows[] = {
      {{1.0f, 0.5f, 0.0f, 0.3f}, "#FF8000"},  // 127.5 rounds to the even 128
      {{0.0f, 0.0f, 0.0f, 1.0f}, "#000000"},
      {{1.0f, 1.0f, 1.0f, 0.0f}, "#FFFFFF"},
      {{2.0f, -1.0f, std::nanf(""), 1.0f}, "#FF0000"},
      {{0.2f, 0.4f, 0.1f, 1.0f}, "#33661A"}  // 25.5 rounds to the even 26,
  };
  for (const Row& r : rows) EXPECT_EQ(ColorExtensions::ToColorCode(r.c), r.code);
}

}  // namespace
}  // namespace tl
