/*
 * Parses text into integers, colours, layers and version order, tests whether text survives a
 * Shift_JIS round trip, and packs text as DEFLATE wrapped in Base64. The number readers share one
 * strict integer parser, so list entries and version pieces are accepted or rejected by the same
 * rules. Packing runs from deflate into the Base64 encoder; unpacking goes back through the Base64
 * decoder and inflate, checks the size limit, then replaces malformed UTF-8. Bad numbers and bad
 * packed data end in exceptions, while an unreadable colour gives a fixed fallback value. Apart
 * from constant tables, what outlives a call is the set of iconv handles each thread keeps for the
 * round-trip test.
 */
#include "persistence/StringExtensions.h"

#include <iconv.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <new>

#include "platform/core/LayerMask.h"

namespace tl {
namespace {

// Spelled out instead of using std::isspace, which depends on the locale and is undefined for
// negative char values such as UTF-8 bytes.
bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Keeps exception messages short: a 100-byte input shows its first 64 bytes and then "...", all
// inside the quotes.
std::string Quote(std::string_view s) {
  constexpr std::size_t kShown = 64;
  std::string q = "\"";
  q.append(s.substr(0, kShown));
  if (s.size() > kShown) q += "...";
  q += '"';
  return q;
}

// Returns -1 for a non-hex character, which ToColor tests before it uses the digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ASCII only and independent of the locale; bytes of multi-byte characters pass through unchanged.
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Length of the well-formed UTF-8 sequence at s[i], or 0 when the bytes there are malformed
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  // The caller must pass i < s.size(), since the first byte is read before any bounds check. The
  // cast matters because char may be signed, and the range tests below need values from 0 to 255.
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t len;
  // The permitted range of the second byte, narrowed below for four lead bytes. E0 and F0 raise
  // the lower bound to shut out overlong forms, ED lowers the upper bound to shut out surrogates,
  // and F4 lowers it to stop at U+10FFFF. For example, E0 80 80 fails because 80 is below A0.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only begin overlong two-byte forms.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed; this test must come before the
  // reads of the following bytes.
  if (i + len > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k) {
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  }
  return len;
}

// Malformed bytes become U+FFFD, as a UTF-8 text decoder does.
std::string DecodeUtf8(std::string bytes) {
  // The first pass only looks for a malformed byte, so well-formed text is returned without
  // building a second string. Otherwise the good prefix is copied and the second loop carries on
  // from the same position.
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t len = Utf8SequenceLength(bytes, i);
    if (len == 0) break;
    i += len;
  }
  if (i == bytes.size()) return bytes;
  std::string out = bytes.substr(0, i);
  while (i < bytes.size()) {
    std::size_t len = Utf8SequenceLength(bytes, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      // Advances a single byte, so a truncated pair E3 81 yields two replacement characters.
      // DecodedUtf8Size counts by the same step, and the two must change together.
      ++i;
    } else {
      out.append(bytes, i, len);
      i += len;
    }
  }
  return out;
}

// The size of DecodeUtf8(bytes): each malformed byte grows to the three of U+FFFD.
std::size_t DecodedUtf8Size(std::string_view bytes) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t len = Utf8SequenceLength(bytes, i);
    size += len == 0 ? 3 : len;
    i += len == 0 ? 1 : len;
  }
  return size;
}

// One conversion descriptor per thread and direction; iconv state is reset before each use.
class IconvHandle {
 public:
  // Throwing here means the destructor does not run, so iconv_close is never given the invalid
  // descriptor.
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("text encoding ") + to + " / " + from +
                               " is not available");
    }
  }
  ~IconvHandle() { iconv_close(cd_); }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  // Converts all of `in`; a character that the target cannot represent (or malformed input)
  // becomes `replacement`, and conversion goes on after it.
  std::string Convert(std::string_view in, std::string_view replacement, bool inputIsUtf8) {
    // Calling iconv with null buffers puts the descriptor back in its initial state, so nothing
    // left by an earlier conversion affects this one. `replacement` is appended as raw bytes and
    // therefore has to be in the target encoding already.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(in.size() * 2 + 16);
    char buf[1024];
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    while (true) {
      char* dst = buf;
      std::size_t dstLeft = sizeof buf;
      std::size_t r = iconv(cd_, srcLeft ? &src : nullptr, &srcLeft, &dst, &dstLeft);
      // Saved at once, because the append below may allocate and change errno. The append also has
      // to happen on failure: iconv may have written valid output before it stopped.
      int err = errno;
      out.append(buf, static_cast<std::size_t>(dst - buf));
      if (r != static_cast<std::size_t>(-1)) {
        if (srcLeft == 0) {
          // Flush any shift state.
          dst = buf;
          dstLeft = sizeof buf;
          iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
          out.append(buf, static_cast<std::size_t>(dst - buf));
          return out;
        }
        continue;
      }
      // The output buffer was full. iconv has already advanced src and srcLeft, so the next round
      // continues with an emptied buffer.
      if (err == E2BIG) continue;
      if (err == EILSEQ || err == EINVAL) {
        out += replacement;
        std::size_t skip = 1;
        // Skips the whole character if it is well formed but has no place in the target, giving
        // one replacement per character; a malformed byte is skipped alone. A three-byte
        // emoji-style symbol thus becomes one "?", not three.
        if (inputIsUtf8) {
          std::string_view rest(src, srcLeft);
          std::size_t len = Utf8SequenceLength(rest, 0);
          skip = len ? len : 1;
        } else if (err == EILSEQ && srcLeft >= 2 && static_cast<unsigned char>(src[0]) >= 0x81) {
          skip = 2;  // an unmapped double-byte code
        }
        if (skip > srcLeft) skip = srcLeft;
        src += skip;
        srcLeft -= skip;
        if (srcLeft == 0) return out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        continue;
      }
      throw std::runtime_error("text conversion failed");
    }
  }

 private:
  iconv_t cd_;
};

// Two forms of Shift_JIS share most codes but map a few of them to different characters: code
// page 932 round-trips ASCII '\' and '~' and holds the vendor characters (circled digits,
// FULLWIDTH TILDE, 髙); strict Shift_JIS gives WAVE DASH, DOUBLE VERTICAL LINE, MINUS SIGN, ¢, £
// and ¬ for the codes where code page 932 has their fullwidth look-alikes. A character that
// either form keeps is ordinary Japanese text.
constexpr const char* kShiftJisEncoding = "CP932";
constexpr const char* kStrictShiftJisEncoding = "SHIFT_JIS";
// EM DASH: the current JIS table's character for 0x815C, which the C library's strict table
// still gives as HORIZONTAL BAR (and code page 932 as well).
constexpr std::string_view kEmDash = "\xE2\x80\x94";

constexpr const char* kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A multiple of four, so line breaks fall between Base64 groups.
constexpr std::size_t kBase64LineLength = 76;

std::string Base64Encode(const unsigned char* data, std::size_t size) {
  // Every started group of three bytes costs four characters: 58 bytes give (58 + 2) / 3 * 4 = 80
  // characters, plus one two-byte line break, so 82 are reserved.
  std::size_t chars = (size + 2) / 3 * 4;
  std::string out;
  out.reserve(chars + chars / kBase64LineLength * 2);
  std::size_t column = 0;
  auto put = [&](char c) {
    // The break is written only when another character follows a full line, so the text never ends
    // in a line break: 57 bytes give exactly 76 characters and no break.
    if (column == kBase64LineLength) {
      out += "\r\n";
      column = 0;
    }
    out += c;
    ++column;
  };
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    put(kBase64Alphabet[(v >> 18) & 63]);
    put(kBase64Alphabet[(v >> 12) & 63]);
    put(kBase64Alphabet[(v >> 6) & 63]);
    put(kBase64Alphabet[v & 63]);
  }
  // One byte left over becomes two characters and "==", two bytes become three characters and "=";
  // the unused low bits are zero. The byte 0x4D alone gives "TQ==".
  if (size - i == 1) {
    std::uint32_t v = data[i] << 16;
    put(kBase64Alphabet[(v >> 18) & 63]);
    put(kBase64Alphabet[(v >> 12) & 63]);
    put('=');
    put('=');
  } else if (size - i == 2) {
    std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
    put(kBase64Alphabet[(v >> 18) & 63]);
    put(kBase64Alphabet[(v >> 12) & 63]);
    put(kBase64Alphabet[(v >> 6) & 63]);
    put('=');
  }
  return out;
}

std::string Base64Decode(std::string_view text) {
  // Built once, on first use, from the encoder's alphabet, so both directions agree. -1 marks
  // characters outside the alphabet; '=' is handled before the lookup.
  static const auto table = [] {
    std::array<signed char, 256> t{};
    t.fill(-1);
    for (int k = 0; k < 64; ++k)
      t[static_cast<unsigned char>(kBase64Alphabet[k])] = static_cast<signed char>(k);
    return t;
  }();
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t acc = 0;
  int quad = 0;     // characters of the current group of four
  int padding = 0;  // '=' seen
  std::size_t symbols = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Accepts the encoder's line breaks and other blanks anywhere. They are not counted as
    // symbols, yet offsets in error messages do include them.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    ++symbols;
    if (c == '=') {
      // Padding may only fill the third and fourth places of a group, so "=" after zero or one
      // character is rejected. It does not touch acc, which keeps the last group's bits for the
      // step after the loop.
      if (quad < 2 || ++padding > 2) {
        throw CodecError("DeCompression: misplaced Base64 padding at offset " + std::to_string(i));
      }
      ++quad;
      if (quad == 4) quad = 0;
      continue;
    }
    int v = table[static_cast<unsigned char>(c)];
    if (v < 0) {
      throw CodecError("DeCompression: invalid Base64 character at offset " + std::to_string(i));
    }
    if (padding > 0) {
      throw CodecError("DeCompression: Base64 data after padding at offset " + std::to_string(i));
    }
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    if (++quad == 4) {
      out += static_cast<char>((acc >> 16) & 0xFF);
      out += static_cast<char>((acc >> 8) & 0xFF);
      out += static_cast<char>(acc & 0xFF);
      acc = 0;
      quad = 0;
    }
  }
  if (quad != 0 || (padding > 0 && symbols % 4 != 0)) {
    throw CodecError("DeCompression: Base64 text length is not a multiple of four");
  }
  if (padding > 0) {
    // The last group was "xx==" or "xxx=": its bytes were not emitted above.
    std::uint32_t groupBits = acc;  // 12 or 18 significant bits
    // With "xx==" acc holds 12 bits, of which the top 8 are the byte, hence the shift by 4. With
    // "xxx=" it holds 18 bits, giving two bytes at shifts 10 and 2. "TQ==" gives 19 and 16, so acc
    // is 1232 and 1232 >> 4 is 77, or 0x4D.
    if (padding == 2) {
      out += static_cast<char>((groupBits >> 4) & 0xFF);
    } else {
      out += static_cast<char>((groupBits >> 10) & 0xFF);
      out += static_cast<char>((groupBits >> 2) & 0xFF);
    }
  }
  return out;
}

}  // namespace

// Accepts surrounding ASCII blanks and one sign, then nothing but decimal digits. Empty text, a
// lone sign or a stray character throws invalid_argument; a well-formed number that does not fit
// throws out_of_range.
int StringExtensions::ToInt(std::string_view str) {
  std::string_view s = str;
  while (!s.empty() && IsAsciiSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsAsciiSpace(s.back())) s.remove_suffix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) throw std::invalid_argument("ToInt: " + Quote(str) + " is not an integer");
  std::int64_t value = 0;
  bool overflow = false;
  for (char c : s) {
    if (c < '0' || c > '9')
      throw std::invalid_argument("ToInt: " + Quote(str) + " is not an integer");
    // After an overflow the digits are still checked but no longer added, so "99999999999x" is
    // reported as not an integer rather than out of range, and value cannot overflow its 64 bits.
    if (!overflow) {
      value = value * 10 + (c - '0');
      // The limit is one above the largest int because the sign is applied later: "-2147483648"
      // must get through, while "2147483648" is caught by the range test below.
      if (value > std::int64_t{std::numeric_limits<int>::max()} + 1) overflow = true;
    }
  }
  if (negative) value = -value;
  if (overflow || value > std::numeric_limits<int>::max() ||
      value < std::numeric_limits<int>::min()) {
    throw std::out_of_range("ToInt: " + Quote(str) + " is outside the 32-bit integer range");
  }
  return static_cast<int>(value);
}

Color StringExtensions::ToColor(std::string_view str) {
  // Opaque magenta stands for every failure. The names "magenta" and "fuchsia" give the same
  // value, so the result alone does not tell a caller that parsing failed.
  constexpr Color kFailure{1, 0, 1, 1};
  if (!str.empty() && str.front() == '#') {
    std::string_view hex = str.substr(1);
    std::size_t n = hex.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return kFailure;
    int digits[8];
    for (std::size_t i = 0; i < n; ++i) {
      digits[i] = HexValue(hex[i]);
      if (digits[i] < 0) return kFailure;
    }
    // Alpha starts at 255, so the three- and six-digit forms are opaque; the four- and eight-digit
    // forms overwrite it.
    int channels[4] = {255, 255, 255, 255};
    if (n <= 4) {
      // Times 17 repeats the digit: "#F80" gives 255, 136 and 0, the same as "#FF8800".
      for (std::size_t i = 0; i < n; ++i) channels[i] = digits[i] * 17;  // F -> FF
    } else {
      for (std::size_t i = 0; i < n / 2; ++i) channels[i] = digits[2 * i] * 16 + digits[2 * i + 1];
    }
    return {channels[0] / 255.0f, channels[1] / 255.0f, channels[2] / 255.0f, channels[3] / 255.0f};
  }
  struct Named {
    const char* name;
    unsigned rgb;
  };
  static constexpr Named kNames[] = {
      {"aqua", 0x00FFFF},    {"black", 0x000000},    {"blue", 0x0000FF},      {"brown", 0xA52A2A},
      {"cyan", 0x00FFFF},    {"darkblue", 0x0000A0}, {"fuchsia", 0xFF00FF},   {"gray", 0x808080},
      {"green", 0x008000},   {"grey", 0x808080},     {"lightblue", 0xADD8E6}, {"lime", 0x00FF00},
      {"magenta", 0xFF00FF}, {"maroon", 0x800000},   {"navy", 0x000080},      {"olive", 0x808000},
      {"orange", 0xFFA500},  {"purple", 0x800080},   {"red", 0xFF0000},       {"silver", 0xC0C0C0},
      {"teal", 0x008080},    {"white", 0xFFFFFF},    {"yellow", 0xFFFF00},
  };
  std::string lower(str);
  for (char& c : lower) c = Lower(c);
  for (const Named& n : kNames) {
    if (lower == n.name) {
      return {((n.rgb >> 16) & 0xFF) / 255.0f, ((n.rgb >> 8) & 0xFF) / 255.0f,
              (n.rgb & 0xFF) / 255.0f, 1.0f};
    }
  }
  return kFailure;
}

int StringExtensions::ToLayer(std::string_view str) {
  return LayerMask::NameToLayer(str);
}

int StringExtensions::ToLayerMask(std::string_view str) {
  // The mask keeps the shift within 0 to 31, since shifting a 32-bit value further is undefined.
  // Layer 3 gives 8, and a layer number of -1 would select bit 31.
  return static_cast<int>(1u << (static_cast<unsigned>(ToLayer(str)) & 31u));
}

// Bits are combined with OR, so repeated names change nothing and an empty array gives 0.
int StringExtensions::ToLayerMask(const std::vector<std::string>& strArray) {
  int mask = 0;
  for (const std::string& name : strArray) mask |= ToLayerMask(name);
  return mask;
}

// No value gives an empty list, but an empty string does not: it is one empty entry, which ToInt
// rejects. The same holds for a trailing comma, as in "1,2,". Blanks around entries are allowed,
// as in "1, 2".
std::vector<int> StringExtensions::ToIntList(std::optional<std::string_view> str) {
  std::vector<int> list;
  if (!str) return list;
  std::string_view rest = *str;
  while (true) {
    std::size_t comma = rest.find(',');
    list.push_back(ToInt(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return list;
}

// Returns true when some character is lost in both Shift_JIS forms, or when the UTF-8 is
// malformed. Opening iconv descriptors is costly, so each thread keeps its own four; a descriptor
// holds conversion state and must not be shared between threads.
bool StringExtensions::CheckPictograph(std::string_view text) {
  thread_local IconvHandle encoder(kShiftJisEncoding, "UTF-8");
  thread_local IconvHandle decoder("UTF-8", kShiftJisEncoding);
  thread_local IconvHandle strictEncoder(kStrictShiftJisEncoding, "UTF-8");
  thread_local IconvHandle strictDecoder("UTF-8", kStrictShiftJisEncoding);
  // Encodes and decodes again, then compares bytes. A character the encoding lacks comes back as
  // "?" and so differs, while a real "?" in the text matches itself.
  auto keeps = [](IconvHandle& to, IconvHandle& from, std::string_view piece) {
    std::string sjis = to.Convert(piece, "?", true);
    return from.Convert(sjis, "\xEF\xBF\xBD", false) == piece;
  };
  // Usually settles the matter with one round trip over the whole text; only when that fails are
  // characters tested singly.
  if (keeps(encoder, decoder, text)) return false;
  // Some character changed on the way: look at each one, and let either form keep it.
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = Utf8SequenceLength(text, i);
    if (len == 0) return true;  // malformed UTF-8
    std::string_view c = text.substr(i, len);
    i += len;
    if (c == kEmDash) continue;
    if (!keeps(encoder, decoder, c) && !keeps(strictEncoder, strictDecoder, c)) return true;
  }
  return false;
}

// Positive when a ranks higher, negative when b does. Pieces are compared as numbers from the
// left, so "1.10" beats "1.9". If the shared pieces are equal, the text with fewer pieces ranks
// higher: "1.2" against "1.2.0" gives 1.
int StringExtensions::CompareVersion(std::string_view a, std::string_view b) {
  // Identical texts are equal without being parsed, so even non-numeric ones do not throw here.
  if (a == b) return 0;
  auto split = [](std::string_view s) {
    std::vector<std::string_view> pieces;
    while (true) {
      std::size_t dot = s.find('.');
      pieces.push_back(s.substr(0, dot));
      if (dot == std::string_view::npos) break;
      s.remove_prefix(dot + 1);
    }
    return pieces;
  };
  std::vector<std::string_view> pa = split(a), pb = split(b);
  std::size_t n = std::max(pa.size(), pb.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (i >= pa.size()) return 1;
    if (i >= pb.size()) return -1;
    // Pieces are parsed only as they are reached: "1.x" against "2.y" is decided by the first
    // piece and does not throw. 64-bit values keep the subtraction below from overflowing.
    std::int64_t va = ToInt(pa[i]);
    std::int64_t vb = ToInt(pb[i]);
    if (va != vb) {
      std::int64_t d = va - vb;  // saturated so that the sign always follows a
      if (d > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
      if (d < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
      return static_cast<int>(d);
    }
  }
  return 0;
}

// Looks for the pattern anywhere, so "v1.2.3-beta" passes while "1.2" does not.
bool StringExtensions::IsVersion(std::string_view str) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // digits '.' digits '.' digits: a run of digits followed by ".d" twice matches wherever the
  // first run ends, so one scan over digit runs suffices.
  std::size_t n = str.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!digit(str[i])) continue;
    std::size_t j = i;
    while (j < n && digit(str[j])) ++j;
    std::size_t k = j;
    int groups = 0;
    // The dot counts only if a digit follows it, so "1.2." stops after one group. The test k + 1 <
    // n keeps the look-ahead inside the text.
    while (groups < 2 && k + 1 < n && str[k] == '.' && digit(str[k + 1])) {
      ++k;
      while (k < n && digit(str[k])) ++k;
      ++groups;
    }
    if (groups == 2) return true;
    i = j;  // a match cannot start inside this run of digits
  }
  return false;
}

std::string StringExtensions::Compression(std::string_view str) {
  z_stream zs{};
  // Negative window bits select raw DEFLATE, without a zlib header or checksum. DeCompression has
  // to use the same -15 to read it.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::bad_alloc();
  }
  // Releases zlib's internal state on every way out, including an exception from resizing the
  // buffer.
  struct Guard {
    z_stream* z;
    ~Guard() { deflateEnd(z); }
  } guard{&zs};
  // One pass for ordinary texts; the input is fed in pieces that fit zlib's 32-bit counters.
  constexpr std::size_t kPiece = 1u << 30;
  std::string compressed(deflateBound(&zs, static_cast<uLong>(std::min(str.size(), kPiece))), '\0');
  std::size_t offset = 0;
  std::size_t produced = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (zs.avail_in == 0 && offset < str.size()) {
      std::size_t take = std::min(str.size() - offset, kPiece);
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(str.data() + offset));
      zs.avail_in = static_cast<uInt>(take);
      offset += take;
    }
    // Doubles a full buffer before the next call, so deflate is given output room each time and
    // Z_BUF_ERROR can simply go round the loop again.
    if (produced == compressed.size()) compressed.resize(compressed.size() * 2);
    std::size_t room = std::min(compressed.size() - produced, kPiece);
    zs.next_out = reinterpret_cast<Bytef*>(compressed.data() + produced);
    zs.avail_out = static_cast<uInt>(room);
    // offset counts bytes handed to zlib, not bytes consumed. Z_FINISH therefore starts with the
    // last piece and stays in force until the stream ends; empty text gets it on the first call.
    rc = deflate(&zs, offset == str.size() ? Z_FINISH : Z_NO_FLUSH);
    produced += room - zs.avail_out;
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      throw std::runtime_error("Compression: DEFLATE failed");
    }
  }
  return Base64Encode(reinterpret_cast<const unsigned char*>(compressed.data()), produced);
}

std::string StringExtensions::DeCompression(std::string_view str, std::size_t maxOutputBytes) {
  std::string data = Base64Decode(str);
  if (data.empty()) return {};  // an encoder may write nothing at all for the empty text

  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) throw std::bad_alloc();
  struct Guard {
    z_stream* z;
    ~Guard() { inflateEnd(z); }
  } guard{&zs};

  std::string out;
  constexpr std::size_t kChunk = 64 * 1024;
  char buf[kChunk];
  std::size_t offset = 0;
  while (true) {
    if (zs.avail_in == 0 && offset < data.size()) {
      std::size_t take = std::min<std::size_t>(data.size() - offset, 1u << 30);
      zs.next_in = reinterpret_cast<Bytef*>(data.data() + offset);
      zs.avail_in = static_cast<uInt>(take);
      offset += take;
    }
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = kChunk;
    int rc = inflate(&zs, Z_NO_FLUSH);
    std::size_t produced = kChunk - zs.avail_out;
    // Checked before the append, so the string never grows past the limit, however far a small
    // input expands. Output of exactly maxOutputBytes is accepted.
    if (out.size() + produced > maxOutputBytes) {
      throw CodecError("DeCompression: output exceeds the limit of " +
                       std::to_string(maxOutputBytes) + " bytes");
    }
    out.append(buf, produced);
    // Tested after the append because the call that ends the stream may also deliver its last
    // bytes.
    if (rc == Z_STREAM_END) break;
    if (rc == Z_DATA_ERROR) {
      throw CodecError(std::string("DeCompression: corrupt DEFLATE data (") +
                       (zs.msg ? zs.msg : "invalid stream") + ")");
    }
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    // No progress was made. That is an error only when all the data has been handed over and used
    // up; otherwise the next round supplies more input. A call that did produce output goes round
    // again, as zlib may still hold more.
    if (rc == Z_BUF_ERROR || (rc == Z_OK && produced == 0 && zs.avail_in == 0)) {
      if (zs.avail_in == 0 && offset >= data.size()) {
        throw CodecError("DeCompression: truncated DEFLATE stream");
      }
    } else if (rc != Z_OK) {
      throw CodecError("DeCompression: DEFLATE error " + std::to_string(rc));
    }
  }
  // The cap holds for the text returned, after malformed bytes have become U+FFFD.
  if (std::size_t decoded = DecodedUtf8Size(out); decoded > maxOutputBytes) {
    // Ten stray bytes inflate to 10 but decode to 30, so a limit of 20 rejects them here even
    // though the check in the loop let them through.
    throw CodecError("DeCompression: output exceeds the limit of " +
                     std::to_string(maxOutputBytes) + " bytes (" + std::to_string(decoded) +
                     " once malformed UTF-8 is replaced)");
  }
  return DecodeUtf8(std::move(out));
}

}  // namespace tl
