#pragma once
// Integer helpers: parity, weighted random choice, digits, grouped, clock, kanji and metric texts.
#include <cstdint>
#include <span>
#include <string>

#include "platform/core/Random.h"

namespace tl {

class IntExtensions {
 public:
  static constexpr bool IsOdd(int v) { return (v & 1) != 0; }
  static constexpr bool IsEven(int v) { return (v & 1) == 0; }

  // -1 or +1 with equal chance, from the engine's global generator.
  static int RandomPlusMinus();

  // Index i with probability ratioArray[i] / sum (zero weights are never chosen); -1 when the
  // weights sum to 0 or less. Throws std::invalid_argument when the sum leaves the int range.
  // Without a generator, a fresh clock-seeded one is used for the call.
  static int RandomChooseRatio(std::span<const int> ratioArray);
  static int RandomChooseRatio(PseudoRandom& rand, std::span<const int> ratioArray);

  // Decimal digit at position i from the right (1 = units); 0 outside the digits. Digits of a
  // negative value are negative or 0.
  static int PickUp(int value, int i);

  static std::string ToStringWithDigitCommas(int value);  // "1,234,567"
  static std::string ToTimeString(int value);             // seconds as "mm:ss", minutes uncapped

  // Kanji numerals: 12345 gives 一万二千三百四十五, 0 gives 〇; negative values as plain digits.
  static std::string ToChineseNumerals(int number);
  static std::string ToChineseNumerals(long number);
  static std::string ToChineseNumerals(long long number);

  // "999", "1.0k", "1.2M", "18.4E": digits after the point are truncated, never rounded.
  // decimalPoint digits are kept after the point (0 or less: none).
  static std::string ToMetricPrefix(std::uint64_t value, int decimalPoint = 1);
};

}  // namespace tl
