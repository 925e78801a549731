/*
 * Expands patterns with numbered items such as {0:N2} and turns numbers into text under a given
 * NumberFormatInfo. FormatArgs scans the pattern and hands each item to AppendFormatted, which
 * chooses an integer, fixed, general or hexadecimal writer from the argument's kind and the format
 * letter. The writers append to the caller's string, and decimal integers and fixed values meet
 * again in AppendGroupedDigits. Malformed patterns and unsupported formats throw
 * std::invalid_argument. The current format info is one process-wide object that SetCurrent and
 * ResetCurrent overwrite in place.
 */
#include "util/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace tl {
namespace {

// Built on first use, so it is ready even for code that runs during static initialisation. Current
// returns a reference to this same object, so a reference already held sees later changes.
NumberFormatInfo& CurrentInfo() {
  static NumberFormatInfo info;
  return info;
}

// Both tables are indexed by the number of decimals and must agree entry for entry. They end at 9,
// which is the limit tested by the fast path in AppendFixed.
constexpr double kPow10d[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr std::uint64_t kPow10u[] = {1ull,          10ull,          100ull,       1000ull,
                                     10000ull,      100000ull,      1000000ull,   10000000ull,
                                     100000000ull,  1000000000ull};

// Appends the digits in [begin, end) with a separator between groups of three.
void AppendGroupedDigits(std::string& out, const char* begin, const char* end, bool grouped,
                         const NumberFormatInfo& info) {
  std::size_t len = static_cast<std::size_t>(end - begin);
  if (!grouped || len <= 3) {
    out.append(begin, len);
    return;
  }
  // The first group takes the remainder so that the others hold exactly three digits. Seven digits
  // start with a group of 1, as in 1,234,567; six start with a full 3, so no separator leads the
  // text.
  std::size_t first = len % 3 == 0 ? 3 : len % 3;
  out.append(begin, first);
  for (const char* p = begin + first; p < end; p += 3) {
    out += info.groupSeparator;
    out.append(p, 3);
  }
}

// The sign arrives apart from the magnitude, which lets the full signed and unsigned 64-bit ranges
// share this code. Zeros are padded before grouping and are therefore grouped too: 5 with four
// digits gives "0,005".
void AppendMagnitude(std::string& out, bool negative, std::uint64_t magnitude, int minDigits,
                     bool grouped, const NumberFormatInfo& info) {
  char buf[24];
  char* end = std::to_chars(buf, buf + sizeof buf, magnitude).ptr;
  int len = static_cast<int>(end - buf);
  if (negative && magnitude != 0) out += '-';
  // The upper limit of 99 keeps the padded text inside its 128-byte buffer.
  minDigits = std::clamp(minDigits, 1, 99);
  if (len < minDigits) {
    char padded[128];
    int pad = minDigits - len;
    std::fill(padded, padded + pad, '0');
    std::copy(buf, end, padded + pad);
    AppendGroupedDigits(out, padded, padded + minDigits, grouped, info);
  } else {
    AppendGroupedDigits(out, buf, end, grouped, info);
  }
}

// The number of binary digits after the point of a finite value; its exact decimal form has
// as many digits after the point, the last of them a 5.
int FractionDigits(double magnitude) {
  // Zero has no set bit, so the shifting loop below would never end for it.
  if (magnitude == 0.0) return 0;
  int exponent = 0;
  double fraction = std::frexp(magnitude, &exponent);
  // frexp gives a fraction from 0.5 up to 1, and 53 more bits make it a whole number without loss.
  // For 0.125 the exponent ends at -3 once the trailing zero bits are shifted out, so the result
  // is 3.
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  while ((mantissa & 1) == 0) {
    mantissa >>= 1;
    ++exponent;
  }
  return exponent < 0 ? -exponent : 0;
}

[[noreturn]] void ThrowFormat(std::string_view what, std::string_view text) {
  std::string message(what);
  message += " \"";
  message += text;
  message += '"';
  throw std::invalid_argument(message);
}

bool IsIntegral(const FormatArg& arg) {
  return arg.kind() == FormatArg::Kind::Signed || arg.kind() == FormatArg::Kind::Unsigned;
}

}  // namespace

const NumberFormatInfo& NumberFormat::Current() { return CurrentInfo(); }
void NumberFormat::SetCurrent(NumberFormatInfo info) { CurrentInfo() = std::move(info); }
void NumberFormat::ResetCurrent() { CurrentInfo() = NumberFormatInfo{}; }

void NumberFormat::AppendFixed(std::string& out, double value, int decimals, bool grouped,
                               const NumberFormatInfo& info) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-Infinity" : "Infinity";
    return;
  }
  decimals = std::clamp(decimals, 0, 99);
  const double magnitude = std::fabs(value);
  // The largest double has 309 digits before the point. With up to 100 decimals, the point and the
  // spare front byte, slowBuf still has room.
  char intBuf[400];
  char* intEnd;
  char fracBuf[128];
  char slowBuf[512];
  const char* frac = fracBuf;
  bool nonZero;
  // Fast path for values that are floats: float × 10^decimals is exact in a double for up to
  // nine decimals, so rounding it half away from zero rounds the exact value.
  if (decimals <= 9 && magnitude < 1e9 && static_cast<double>(static_cast<float>(value)) == value) {
    // The bounds tested above keep the scaled value at or below 1e18, which fits in 64 bits.
    auto scaled = static_cast<std::uint64_t>(std::round(magnitude * kPow10d[decimals]));
    std::uint64_t whole = scaled / kPow10u[decimals];
    std::uint64_t fraction = scaled % kPow10u[decimals];
    nonZero = scaled != 0;
    intEnd = std::to_chars(intBuf, intBuf + sizeof intBuf, whole).ptr;
    // Filling from the right keeps leading zeros: 2.0625 with three decimals scales to 2063, and
    // its fraction 63 is written as "063".
    for (int i = decimals - 1; i >= 0; --i) {
      fracBuf[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
  } else {
    // The conversion rounds exact halves to even; an exact half is written with one more
    // digit (a final 5) instead, and rounded up by hand so that every path rounds alike.
    const bool half = FractionDigits(magnitude) == decimals + 1;
    // One byte stays free in front for a carry that adds a digit.
    char* begin = slowBuf + 1;
    char* end = std::to_chars(begin, slowBuf + sizeof slowBuf, magnitude,
                              std::chars_format::fixed, half ? decimals + 1 : decimals)
                    .ptr;
    if (half) {
      --end;  // the 5
      bool carry = true;
      // Adds one to the last kept digit and moves left through nines, stepping over the point. For
      // 1999999999.5 with no decimals, the 5 is dropped and the nines turn to zeros until the 1
      // becomes 2, giving 2000000000.
      for (char* p = end; carry && p > begin;) {
        --p;
        if (*p == '.') continue;
        if (*p == '9') {
          *p = '0';
        } else {
          ++*p;
          carry = false;
        }
      }
      // The carry passed every digit, as with 9999999999.5, so the spare byte takes the new
      // leading 1.
      if (carry) *--begin = '1';
    }
    // The text has no point when no decimals were asked for and there was no half to round. In
    // that case frac is just the end and is not read below.
    char* point = std::find(begin, end, '.');
    intEnd = std::copy(begin, point, intBuf);
    frac = point == end ? point : point + 1;
    nonZero = std::any_of(begin, end, [](char c) { return c >= '1' && c <= '9'; });
  }
  // A negative value that rounds to zero loses its sign: -0.001 with two decimals gives "0.00".
  if (value < 0 && nonZero) out += '-';
  AppendGroupedDigits(out, intBuf, intEnd, grouped, info);
  if (decimals > 0) {
    out += info.decimalSeparator;
    out.append(frac, static_cast<std::size_t>(decimals));
  }
}

void NumberFormat::AppendInteger(std::string& out, std::int64_t value, int minDigits, bool grouped,
                                 const NumberFormatInfo& info) {
  // Negation is done on the unsigned value because the smallest int64_t has no positive
  // counterpart in its own type.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  AppendMagnitude(out, value < 0, magnitude, minDigits, grouped, info);
}

void NumberFormat::AppendUnsigned(std::string& out, std::uint64_t value, int minDigits,
                                  bool grouped, const NumberFormatInfo& info) {
  AppendMagnitude(out, false, value, minDigits, grouped, info);
}

void NumberFormat::AppendHex(std::string& out, std::uint64_t value, int minDigits, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char buf[16];
  int len = 0;
  // The loop body runs before the test so that zero still yields one digit. Digits come out lowest
  // first, and 16 of them cover 64 bits; the last loop of the method reverses them.
  do {
    buf[len++] = digits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  for (int i = len; i < std::clamp(minDigits, 1, 99); ++i) out += '0';
  while (len > 0) out += buf[--len];
}

// Takes the shortest digits that read back as the same value, splits them from their exponent and
// lays them out again. 1234.5 has the digits 12345 and exponent 3, so four digits go before the
// separator. Single values are narrowed to float first, so 0.1f gives "0.1" and not the longer
// digits of its widened double.
void NumberFormat::AppendGeneral(std::string& out, double value, bool singlePrecision,
                                 const NumberFormatInfo& info) {
  if (std::isnan(value) || std::isinf(value)) {
    AppendFixed(out, value, 0, false, info);
    return;
  }
  if (value == 0.0) {
    out += '0';
    return;
  }
  // Shortest round-trip digits in scientific form: "d[.ddd]e±XX".
  char buf[64];
  char* end = singlePrecision
                  ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(std::fabs(value)),
                                  std::chars_format::scientific)
                        .ptr
                  : std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                  std::chars_format::scientific)
                        .ptr;
  char* ePos = std::find(buf, end, 'e');
  std::string digits;
  for (char* p = buf; p < ePos; ++p)
    if (*p != '.') digits += *p;
  const char* expBegin = ePos + 1;
  // from_chars does not accept a leading plus sign.
  if (expBegin < end && *expBegin == '+') ++expBegin;
  int exponent = 0;
  std::from_chars(expBegin, end, exponent);
  if (value < 0) out += '-';
  const int limit = singlePrecision ? 7 : 15;
  // Exponent form starts at 1E+07 for single and 1E+15 for double precision, and below 0.00001 for
  // both.
  if (exponent >= limit || exponent < -5) {
    out += digits[0];
    if (digits.size() > 1) {
      out += info.decimalSeparator;
      out.append(digits, 1);
    }
    out += exponent < 0 ? "E-" : "E+";
    AppendMagnitude(out, false, static_cast<std::uint64_t>(std::abs(exponent)), 2, false, info);
  } else if (exponent < 0) {
    out += '0';
    out += info.decimalSeparator;
    // The zeros fill the places between the separator and the first digit: 0.00012 has exponent -4
    // and needs three.
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    auto intDigits = static_cast<std::size_t>(exponent) + 1;
    // Too few digits to reach the units place are filled with zeros: 1200 has the digits 12 and
    // exponent 3, so two zeros follow.
    if (digits.size() <= intDigits) {
      out += digits;
      out.append(intDigits - digits.size(), '0');
    } else {
      out.append(digits, 0, intDigits);
      out += info.decimalSeparator;
      out.append(digits, intDigits);
    }
  }
}

void NumberFormat::AppendFormatted(std::string& out, const FormatArg& arg, std::string_view format,
                                   const NumberFormatInfo& info) {
  using Kind = FormatArg::Kind;
  // Text is copied before the format is looked at, so a format given with a text argument has no
  // effect and raises no error.
  if (arg.kind() == Kind::Text) {
    out += arg.AsText();
    return;
  }
  const bool integral = IsIntegral(arg);
  // Signed and unsigned values take separate routes because large unsigned ones do not fit in
  // int64_t.
  auto appendInteger = [&](int minDigits, bool grouped) {
    if (arg.kind() == Kind::Signed)
      AppendInteger(out, arg.AsSigned(), minDigits, grouped, info);
    else
      AppendUnsigned(out, arg.AsUnsigned(), minDigits, grouped, info);
  };
  if (format.empty()) {
    if (integral)
      appendInteger(1, false);
    else
      AppendGeneral(out, arg.AsDouble(), arg.kind() == Kind::Single, info);
    return;
  }
  if (format == "#,0") {
    if (integral)
      appendInteger(1, true);
    else
      AppendFixed(out, arg.AsDouble(), 0, true, info);
    return;
  }
  const char letter = format[0];
  // -1 marks a missing precision, which keeps "D" distinct from "D0".
  int precision = -1;
  if (format.size() > 1) {
    std::string_view digits = format.substr(1);
    // Two digits at most limit the precision to 99, in line with the clamps in the writers.
    if (digits.size() > 2 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      ThrowFormat("unsupported number format", format);
    std::from_chars(digits.data(), digits.data() + digits.size(), precision);
  }
  switch (letter) {
    case 'N':
    case 'n':
    case 'F':
    case 'f': {
      const bool grouped = letter == 'N' || letter == 'n';
      const int decimals = precision < 0 ? 2 : precision;
      // Integers get their decimals as literal zeros and never pass through double, which cannot
      // hold every 64-bit integer. 1234 with N2 gives "1,234.00".
      if (integral) {
        appendInteger(1, grouped);
        if (decimals > 0) {
          out += info.decimalSeparator;
          out.append(static_cast<std::size_t>(decimals), '0');
        }
      } else {
        AppendFixed(out, arg.AsDouble(), decimals, grouped, info);
      }
      return;
    }
    case 'D':
    case 'd':
      if (!integral) ThrowFormat("format needs an integer", format);
      appendInteger(precision < 0 ? 1 : precision, false);
      return;
    case 'X':
    case 'x': {
      if (!integral) ThrowFormat("format needs an integer", format);
      // Widening a signed value repeats its sign bit up to 64 bits, so the mask must cut it back:
      // a 32-bit -1 gives FFFFFFFF. The mask is skipped at 64 bits, where the shift would be
      // undefined.
      std::uint64_t bits = arg.kind() == Kind::Signed ? static_cast<std::uint64_t>(arg.AsSigned())
                                                      : arg.AsUnsigned();
      // Negative values show their two's complement in the width of their type.
      if (arg.bits() < 64) bits &= (std::uint64_t{1} << arg.bits()) - 1;
      AppendHex(out, bits, precision < 0 ? 1 : precision, letter == 'X');
      return;
    }
    case 'G':
    case 'g':
      // A bare G acts like an empty format; G with a precision falls through to the error at the
      // end.
      if (precision < 0) {
        AppendFormatted(out, arg, {}, info);
        return;
      }
      break;
    default:
      break;
  }
  ThrowFormat("unsupported number format", format);
}

// Copies literal text and reads each item as index, optional alignment and optional format.
// Doubled braces stand for single ones. Arguments that no item names are ignored.
std::string NumberFormat::FormatArgs(std::string_view pattern, std::span<const FormatArg> args,
                                     const NumberFormatInfo& info) {
  std::string out;
  out.reserve(pattern.size() + 16);
  const std::size_t n = pattern.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = pattern[i];
    if (c == '}') {
      if (i + 1 < n && pattern[i + 1] == '}') {
        out += '}';
        i += 2;
        continue;
      }
      ThrowFormat("unmatched '}' in format", pattern);
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < n && pattern[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    ++i;
    std::size_t index = 0;
    std::size_t start = i;
    // The six-digit cap keeps the index from overflowing; a seventh digit is left unread and ends
    // in the unterminated item error.
    while (i < n && pattern[i] >= '0' && pattern[i] <= '9' && i - start < 6)
      index = index * 10 + static_cast<std::size_t>(pattern[i++] - '0');
    if (i == start) ThrowFormat("missing argument index in format", pattern);
    while (i < n && pattern[i] == ' ') ++i;
    long alignment = 0;
    if (i < n && pattern[i] == ',') {
      ++i;
      while (i < n && pattern[i] == ' ') ++i;
      bool left = i < n && pattern[i] == '-';
      if (left) ++i;
      std::size_t alignStart = i;
      while (i < n && pattern[i] >= '0' && pattern[i] <= '9' && i - alignStart < 6)
        alignment = alignment * 10 + (pattern[i++] - '0');
      if (i == alignStart) ThrowFormat("missing alignment in format", pattern);
      if (left) alignment = -alignment;
      while (i < n && pattern[i] == ' ') ++i;
    }
    std::string_view itemFormat;
    // The item format runs to the next brace of either kind, so an opening brace inside it fails
    // the check for the closing one.
    if (i < n && pattern[i] == ':') {
      std::size_t formatStart = ++i;
      while (i < n && pattern[i] != '}' && pattern[i] != '{') ++i;
      itemFormat = pattern.substr(formatStart, i - formatStart);
    }
    if (i >= n || pattern[i] != '}') ThrowFormat("unterminated item in format", pattern);
    ++i;
    if (index >= args.size()) ThrowFormat("argument index out of range in format", pattern);
    if (alignment == 0) {
      AppendFormatted(out, args[index], itemFormat, info);
    } else {
      // The item is built apart because its width must be known before padding. With 42, an
      // alignment of 5 puts three spaces in front and -5 puts them behind. Longer text is not cut,
      // and the width counts bytes, not characters.
      std::string piece;
      AppendFormatted(piece, args[index], itemFormat, info);
      auto width = static_cast<std::size_t>(std::labs(alignment));
      std::size_t pad = piece.size() < width ? width - piece.size() : 0;
      if (alignment > 0) out.append(pad, ' ');
      out += piece;
      if (alignment < 0) out.append(pad, ' ');
    }
  }
  return out;
}

}  // namespace tl
