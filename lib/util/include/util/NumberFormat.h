#pragma once
// A small formatter for the standard numeric formats ("N2", "F1", "D2", "X", "#,0") and for
// composite patterns such as "{0:D2}:{1:D2}". Built on std::to_chars: no streams, no locales.
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tl {

// Separators of the numeric formats. The default is the invariant one.
struct NumberFormatInfo {
  std::string groupSeparator = ",";
  std::string decimalSeparator = ".";
};

// One argument of a composite pattern.
class FormatArg {
 public:
  enum class Kind { Signed, Unsigned, Single, Double, Text };

  FormatArg(bool v) : kind_(Kind::Text), text_(v ? "True" : "False") {}
  FormatArg(char c) : kind_(Kind::Text), text_(1, c) {}
  template <std::signed_integral T>
  FormatArg(T v) : kind_(Kind::Signed), bits_(sizeof(T) * 8), i_(v) {}
  template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
  FormatArg(T v) : kind_(Kind::Unsigned), bits_(sizeof(T) * 8), u_(v) {}
  FormatArg(float v) : kind_(Kind::Single), d_(v) {}
  FormatArg(double v) : kind_(Kind::Double), d_(v) {}
  FormatArg(const char* s) : kind_(Kind::Text), text_(s) {}
  FormatArg(std::string_view s) : kind_(Kind::Text), text_(s) {}
  FormatArg(const std::string& s) : kind_(Kind::Text), text_(s) {}
  // Any value type with a ToString() member formats as that text.
  template <class T>
    requires requires(const T& t) {
      { t.ToString() } -> std::convertible_to<std::string>;
    }
  FormatArg(const T& v) : kind_(Kind::Text), text_(v.ToString()) {}

  Kind kind() const { return kind_; }
  int bits() const { return bits_; }
  std::int64_t AsSigned() const { return i_; }
  std::uint64_t AsUnsigned() const { return u_; }
  double AsDouble() const { return d_; }
  const std::string& AsText() const { return text_; }

 private:
  Kind kind_;
  int bits_ = 64;
  union {
    std::int64_t i_;
    std::uint64_t u_;
    double d_ = 0.0;
  };
  std::string text_;
};

class NumberFormat {
 public:
  // The separators in use; set them on the main thread.
  static const NumberFormatInfo& Current();
  static void SetCurrent(NumberFormatInfo info);
  static void ResetCurrent();  // back to the invariant "," and "."

  // Fixed-point text with `decimals` digits (0 ... 99), rounded half away from zero; `grouped`
  // inserts group separators ("N") or not ("F"). A value that rounds to zero shows no sign.
  static void AppendFixed(std::string& out, double value, int decimals, bool grouped,
                          const NumberFormatInfo& info = Current());
  // Decimal integer with at least `minDigits` digits ("D"), optionally grouped ("#,0", "N0").
  static void AppendInteger(std::string& out, std::int64_t value, int minDigits = 1,
                            bool grouped = false, const NumberFormatInfo& info = Current());
  static void AppendUnsigned(std::string& out, std::uint64_t value, int minDigits = 1,
                             bool grouped = false, const NumberFormatInfo& info = Current());
  // Hexadecimal digits ("X" upper case, "x" lower case), at least `minDigits` of them.
  static void AppendHex(std::string& out, std::uint64_t value, int minDigits, bool upper);
  // Shortest text that reads back to the same value; scientific ("1.5E+20") for exponents of
  // at least 7 (float) or 15 (double) digits and below -5.
  static void AppendGeneral(std::string& out, double value, bool singlePrecision,
                            const NumberFormatInfo& info = Current());

  // One argument with a format string: "" (general), "N<d>", "F<d>", "D<d>", "X<d>", "x<d>",
  // "G" or "#,0". Throws std::invalid_argument for other formats and for "D" / "X" of a
  // floating value.
  static void AppendFormatted(std::string& out, const FormatArg& arg, std::string_view format,
                              const NumberFormatInfo& info = Current());

  // Composite pattern: "{index[,alignment][:format]}" items, "{{" and "}}" for braces. Throws
  // std::invalid_argument for a malformed pattern or an index without argument.
  static std::string FormatArgs(std::string_view pattern, std::span<const FormatArg> args,
                                const NumberFormatInfo& info = Current());

  template <class... Args>
  static std::string Format(std::string_view pattern, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
      return FormatArgs(pattern, {});
    } else {
      const FormatArg list[] = {FormatArg(args)...};
      return FormatArgs(pattern, list);
    }
  }
};

}  // namespace tl
