/*
 * Checks that text packed by `StringExtensions` comes back unchanged, that the packed form is raw
 * deflate in Base64 broken into lines, and that bad or oversized input ends in a `CodecError`. The
 * helpers form a second encoder: `RawDeflate` feeds `Base64`, which gives the tests both an
 * expected output for `Compression` and streams for `DeCompression` that `Compression` itself
 * would not write. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "persistence/StringExtensions.h"
#include "platform/core/Random.h"

namespace tl {
namespace {

// Takes the string by value and hands it back, so a caller that moves its string in avoids a copy
// at each step. The lead byte carries the top bits and each following byte six more: U+20AC
// becomes E2 82 AC. Surrogates are not refused here, so the caller must keep them out.
std::string AppendUtf8(std::string s, char32_t cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// Base64 characters only, CR LF between lines, every line but the last exactly 76 long.
void ExpectLineLayout(const std::string& packed) {
  std::size_t start = 0;
  while (true) {
    std::size_t crlf = packed.find("\r\n", start);
    std::string line =
        packed.substr(start, crlf == std::string::npos ? std::string::npos : crlf - start);
    for (char c : line) {
      bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '+' || c == '/' || c == '=';
      ASSERT_TRUE(base64) << "unexpected character " << static_cast<int>(c);
    }
    if (crlf == std::string::npos) {
      EXPECT_LE(line.size(), 76u);
      // An empty line is fine only at the very start; anywhere else it means the text ended in CR
      // LF.
      EXPECT_FALSE(line.empty() && start != 0) << "no line break after the last line";
      break;
    }
    EXPECT_EQ(line.size(), 76u);
    start = crlf + 2;
  }
}

// Uses EXPECT rather than ASSERT, since a function that returns a value cannot hold a fatal
// assertion.
std::string RawDeflate(const std::string& bytes, int level, int strategy) {
  z_stream zs{};
  // Negative window bits ask zlib for a raw stream with a 32 KB window, without header or
  // checksum.
  EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, -15, 9, strategy), Z_OK);
  // `deflateBound` gives room for the worst case, so the single `Z_FINISH` call below can reach
  // `Z_STREAM_END`.
  std::string out(deflateBound(&zs, bytes.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Plain Base64 without line breaks, written independently of the code under test.
std::string Base64(const std::string& bytes) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The casts to unsigned char keep bytes from 0x80 up from sign-extending over the rest of the
    // group. One leftover byte "a" gives 0x610000, so indexes 24 and 16, and "YQ==".
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += a[(v >> 18) & 63];
    out += a[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? a[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? a[v & 63] : '=';
  }
  return out;
}

TEST(Codec, RoundTripsAnyText) {
  std::string longText;
  // 7919 shares no factor with 1000, so the 400 numbers all differ and the text repeats only in
  // part.
  for (int i = 0; i < 400; ++i) longText += "STAGE_NUM=" + std::to_string(i * 7919 % 1000) + ";";
  std::vector<std::string> texts = {
      "",
      "a",
      "Hello, world",
      "{\"STAGE_NUM\":12,\"COIN_NUM\":3400}",
      "日本語のテキストとカタカナ",
      "emoji 😀🎮 and 𝄞 outside the Basic Multilingual Plane",
      std::string("nul\0inside", 10),
      "line\r\nbreaks\nand\ttabs",
      longText,
  };
  PseudoRandom rnd(7);
  for (int t = 0; t < 20; ++t) {
    std::string s;
    int n = rnd.Next(1, 300);
    for (int i = 0; i < n; ++i) {
      char32_t cp;
      // The ranges are split around the surrogates U+D800 to U+DFFF, which have no valid UTF-8
      // form and could not survive the round trip. Zero is left out too; the fixed text with a NUL
      // inside covers it.
      switch (rnd.Next(4)) {
        case 0:
          cp = static_cast<char32_t>(rnd.Next(1, 0x80));
          break;
        case 1:
          cp = static_cast<char32_t>(rnd.Next(0x80, 0xD800));
          break;
        case 2:
          cp = static_cast<char32_t>(rnd.Next(0xE000, 0x10000));
          break;
        default:
          cp = static_cast<char32_t>(rnd.Next(0x10000, 0x110000));
          break;
      }
      s = AppendUtf8(std::move(s), cp);
    }
    texts.push_back(s);
  }
  for (const std::string& s : texts) {
    std::string packed = StringExtensions::Compression(s);
    ExpectLineLayout(packed);
    EXPECT_EQ(StringExtensions::DeCompression(packed), s);
  }
}

TEST(Codec, CompressedFormIsRawDeflateInBase64WithLineBreaks) {
  std::string text;
  PseudoRandom rnd(3);
  // 26 letters carry about 4.7 bits each, so the result is far longer than the 57 bytes that fill
  // one line of 76 characters, and line breaks must appear.
  for (int i = 0; i < 2000; ++i)
    text += static_cast<char>('a' + rnd.Next(26));  // incompressible-ish
  std::string packed = StringExtensions::Compression(text);
  EXPECT_NE(packed.find("\r\n"), std::string::npos);
  ExpectLineLayout(packed);
  std::string joined;
  for (char c : packed) {
    if (c != '\r' && c != '\n') joined += c;
  }
  // No zlib or gzip header: the bytes are what a raw deflater at the default level writes.
  EXPECT_EQ(joined, Base64(RawDeflate(text, Z_DEFAULT_COMPRESSION, Z_DEFAULT_STRATEGY)));
}

TEST(Codec, AcceptsOtherEncodersAndWhiteSpace) {
  // A stored block written by hand: BFINAL=1, LEN=3, NLEN=~3, "abc".
  EXPECT_EQ(StringExtensions::DeCompression("AQMA/P9hYmM="), "abc");
  EXPECT_EQ(StringExtensions::DeCompression("  AQMA\n/P9h\r\n\tYmM=  \n"), "abc");
  std::string text = "fixed Huffman codes from a different compressor setting, repeated repeated";
  // `Z_FIXED` rules out dynamic Huffman codes, and level 0 on the next line writes stored blocks,
  // so the inflater meets both block types.
  EXPECT_EQ(StringExtensions::DeCompression(Base64(RawDeflate(text, 9, Z_FIXED))), text);
  EXPECT_EQ(StringExtensions::DeCompression(Base64(RawDeflate(text, 0, Z_DEFAULT_STRATEGY))), text);
  EXPECT_EQ(StringExtensions::DeCompression(""), "");  // nothing at all for the empty text
}

TEST(Codec, RejectsInvalidBase64) {
  // In order: padding missing, data after padding, a character outside the alphabet, a single
  // character that cannot fill a byte, one "=" too many, padding in mid-text, and padding in
  // front.
  for (const char* bad : {"AQMA/P9hYmM", "AQMA/P9hYm=M",
                          "AQMA*P9hYmM=", "A===", "AQMA/P9hYmM==", "AQ==AQ==", "=AAA"}) {
    EXPECT_THROW(StringExtensions::DeCompression(bad), CodecError) << bad;
  }
}

TEST(Codec, RejectsTruncatedAndCorruptStreams) {
  std::string text(5000, 'x');
  text += "tail of a long save text with varied content 0123456789";
  std::string raw = RawDeflate(text, 6, Z_DEFAULT_STRATEGY);
  // Even the last byte holds part of the end-of-block code, so dropping that one byte already
  // leaves the stream unfinished.
  for (std::size_t cut : {std::size_t{1}, raw.size() / 2, raw.size() - 1}) {
    try {
      StringExtensions::DeCompression(Base64(raw.substr(0, cut)));
      ADD_FAILURE() << "truncated stream accepted, cut " << cut;
    } catch (const CodecError& e) {
      EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << e.what();
    }
  }
  // Block type 3 is reserved.
  EXPECT_THROW(StringExtensions::DeCompression(Base64("\x07\x00\x00\x00")), CodecError);
  // The low three bits of 0xFF are set as well: a final block of type 3, this time with more bytes
  // behind it.
  EXPECT_THROW(StringExtensions::DeCompression(Base64(std::string(16, '\xFF'))), CodecError);
  // A stored block whose length check does not match.
  EXPECT_THROW(StringExtensions::DeCompression(Base64(std::string("\x01\x03\x00\x00\x00"
                                                                  "abc",
                                                                  8))),
               CodecError);
}

TEST(Codec, CapsTheOutputSize) {
  std::string big(3 * 1024 * 1024, '0');
  std::string packed = StringExtensions::Compression(big);
  // Deflate shrinks at most about 1032 to 1, so 3 MiB takes some 3,050 bytes, or roughly 4,200
  // characters with line breaks.
  EXPECT_LT(packed.size(), 8000u);  // a small text that inflates to megabytes
  // The limit is inclusive: output of exactly that size is accepted.
  EXPECT_EQ(StringExtensions::DeCompression(packed, big.size()), big);
  try {
    StringExtensions::DeCompression(packed, 1024 * 1024);
    ADD_FAILURE() << "bomb accepted";
  } catch (const CodecError& e) {
    EXPECT_NE(std::string(e.what()).find("exceeds the limit of 1048576 bytes"), std::string::npos)
        << e.what();
  }
  // One byte over the constant, unpacked without a limit argument, so the default limit is what
  // must stop it.
  std::string bomb =
      StringExtensions::Compression(std::string(StringExtensions::kMaxDecompressedBytes + 1, 'a'));
  EXPECT_THROW(StringExtensions::DeCompression(bomb), CodecError);

  // The cap holds for the text returned: malformed bytes grow threefold into U+FFFD.
  std::string invalid = Base64(RawDeflate(std::string(1000, '\xFF'), 6, Z_DEFAULT_STRATEGY));
  EXPECT_EQ(StringExtensions::DeCompression(invalid, 3000).size(), 3000u);
  EXPECT_THROW(StringExtensions::DeCompression(invalid, 2999), CodecError);
  // The 1000 inflated bytes would fit this limit; only the 3000 bytes of returned text exceed it.
  EXPECT_THROW(StringExtensions::DeCompression(invalid, 1000), CodecError);
}

TEST(Codec, MalformedUtf8BecomesReplacementCharacters) {
  std::string raw = RawDeflate(std::string("ok\xFF\xC3"), 6, Z_DEFAULT_STRATEGY);
  // 0xFF can never occur in UTF-8 and 0xC3 lacks its second byte; each turns into one U+FFFD of
  // its own.
  EXPECT_EQ(StringExtensions::DeCompression(Base64(raw)), "ok\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tl
