/*
 * Picks random signs and weighted indexes, extracts decimal digits and turns integers into display
 * text. The weighted pick has one implementation that draws from a caller's generator; the shorter
 * overload makes a generator for that single call. The Chinese numeral overloads widen to long
 * long and share one digit walk, while comma and time text go through NumberFormat.
 */
#include "util/IntExtensions.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <stdexcept>
#include <string_view>

#include "util/NumberFormat.h"

namespace tl {
namespace {

constexpr std::string_view kDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
constexpr std::string_view kSmallUnits[] = {"", "十", "百", "千"};
constexpr std::string_view kLargeUnits[] = {"", "万", "億", "兆", "京"};
constexpr std::string_view kMetricPrefixes[] = {"", "k", "M", "G", "T", "P", "E", "Z", "Y"};

}  // namespace

int IntExtensions::RandomPlusMinus() { return Random::Range(0, 2) * 2 - 1; }

int IntExtensions::RandomChooseRatio(std::span<const int> ratioArray) {
  PseudoRandom rand;
  return RandomChooseRatio(rand, ratioArray);
}

// Treats the weights as adjacent stretches and returns the one that a falls in. With weights {1,
// 3}, a draw of 1 gives index 0, while a draw of 2 becomes 1 after the subtraction and gives index
// 1. An empty span sums to 0 and returns -1.
int IntExtensions::RandomChooseRatio(PseudoRandom& rand, std::span<const int> ratioArray) {
  long long sum = 0;
  for (int w : ratioArray) sum += w;
  if (sum > INT_MAX || sum < INT_MIN)
    throw std::invalid_argument("RandomChooseRatio: the weights sum beyond the int range");
  if (sum <= 0) return -1;
  // [1, sum + 1); for a sum of INT_MAX that bound is drawn as [0, sum) + 1.
  long long a = sum < INT_MAX ? rand.Next(1, static_cast<int>(sum) + 1)
                              : rand.Next(0, INT_MAX) + 1LL;
  for (std::size_t i = 0; i < ratioArray.size(); ++i) {
    if (ratioArray[i] >= a) return static_cast<int>(i);
    a -= ratioArray[i];
  }
  return -1;
}

// Digits count from the units at i = 1, so PickUp(1234, 2) divides by 10 and returns 3.
int IntExtensions::PickUp(int value, int i) {
  if (i <= 0 || i > 10) return 0;  // an int has at most ten digits
  long long divisor = 1;
  for (int k = 1; k < i; ++k) divisor *= 10;
  return static_cast<int>((value / divisor) % 10);
}

std::string IntExtensions::ToStringWithDigitCommas(int value) {
  return NumberFormat::Format("{0:#,0}", value);
}

// Minutes are not carried into hours: 3661 gives "61:01".
std::string IntExtensions::ToTimeString(int value) {
  return NumberFormat::Format("{0:D2}:{1:D2}", value / 60, value % 60);
}

std::string IntExtensions::ToChineseNumerals(int number) {
  return ToChineseNumerals(static_cast<long long>(number));
}

std::string IntExtensions::ToChineseNumerals(long number) {
  return ToChineseNumerals(static_cast<long long>(number));
}

std::string IntExtensions::ToChineseNumerals(long long number) {
  if (number < 0) return NumberFormat::Format("{0}", number);
  if (number == 0) return "〇";
  // Pieces are collected from the units upward and joined in reverse.
  std::string_view pieces[64];
  int count = 0;
  long long rest = number;
  for (int k = 0; rest > 0; ++k) {
    // The group unit goes in before its digits because the join is reversed. A group of four zeros
    // adds none, so 100000000 reads 一億 without 万.
    if (k % 4 == 0 && rest % 10000 > 0) pieces[count++] = kLargeUnits[k / 4];
    const int d = static_cast<int>(rest % 10);
    const std::string_view u = kSmallUnits[k % 4];
    // A 1 is left out before 十, 百 and 千 but kept in the units place of a group: 110 reads 百十 and
    // 10000 reads 一万.
    if (k % 4 != 0 && d == 1) {
      pieces[count++] = u;
    } else if (d != 0) {
      pieces[count++] = u;
      pieces[count++] = kDigits[d];
    }
    rest /= 10;
  }
  std::string text;
  while (count > 0) text += pieces[--count];
  return text;
}

// Surplus digits are cut, not rounded: 1999 with one decimal has one comma group and one lead
// digit and gives "1.9k".
std::string IntExtensions::ToMetricPrefix(std::uint64_t value, int decimalPoint) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const int len = static_cast<int>(end - digits);
  if (len < 4) return std::string(digits, end);
  const int groups = (len - 1) / 3;  // commas of the grouped text
  const int lead = len - 3 * groups;  // digits before the first comma
  std::string text(digits, digits + lead);
  const int kept = std::min(std::max(decimalPoint, 0), len - lead);
  if (kept > 0) {
    text += '.';
    text.append(digits + lead, digits + lead + kept);
  }
  text += kMetricPrefixes[std::min<std::size_t>(groups, std::size(kMetricPrefixes) - 1)];
  return text;
}

}  // namespace tl
