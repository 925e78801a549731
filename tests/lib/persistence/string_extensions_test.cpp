/*
 * Checks the text helpers of StringExtensions one family at a time: integers and lists, colours,
 * layers, versions and the test for pictographs. Nearly every case is a table of inputs with
 * expected results, and the input is streamed into the failure message to identify the row. The
 * helpers report bad input differently: the number and version parsers throw, the colour parser
 * returns magenta, and the layer lookup returns -1. The layer names are shared state, so the test
 * that adds one removes it again.
 */
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "persistence/StringExtensions.h"
#include "platform/core/LayerMask.h"

namespace tl {
namespace {

// Blanks around the number are skipped, and leading zeros do not mean octal. Both ends of the int
// range are included because the magnitude of INT_MIN does not fit a positive int.
TEST(StringExtensionsToInt, ParsesDecimalTextWithSignAndBlanks) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"-17", -17},
      {"+8", 8},
      {"  12 \t", 12},
      {"\n-3\r\n", -3},
      {"007", 7},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(StringExtensions::ToInt(c.text), c.value) << c.text;
}

TEST(StringExtensionsToInt, RejectsNonNumbersAndOutOfRange) {
  // Blanks inside the text, also between sign and digits, are refused. The last entry is a
  // full-width digit, which does not count as a decimal digit.
  for (const char* bad : {"", "   ", "-", "+", "abc", "1a", "1 2", "- 5", "1.5", "0x10", "１"}) {
    EXPECT_THROW(StringExtensions::ToInt(bad), std::invalid_argument) << bad;
  }
  // The first two lie one step beyond either end of the range; the third is too long even for 64
  // bits.
  for (const char* big : {"2147483648", "-2147483649", "99999999999999999999999"}) {
    EXPECT_THROW(StringExtensions::ToInt(big), std::out_of_range) << big;
  }
}

TEST(StringExtensionsToIntList, SplitsAtEveryComma) {
  using V = std::vector<int>;
  EXPECT_EQ(StringExtensions::ToIntList("3,1,2"), (V{3, 1, 2}));
  EXPECT_EQ(StringExtensions::ToIntList("4 , 5"), (V{4, 5}));
  EXPECT_EQ(StringExtensions::ToIntList("-1"), (V{-1}));
  // No text at all gives an empty list, whereas empty text is an error: it counts as one piece
  // that is not a number.
  EXPECT_EQ(StringExtensions::ToIntList(std::nullopt), V{});
  for (const char* bad : {"", "1,,2", "1,", ",1", "1,x"}) {
    EXPECT_THROW(StringExtensions::ToIntList(bad), std::invalid_argument) << bad;
  }
  EXPECT_THROW(StringExtensions::ToIntList("1,3000000000"), std::out_of_range);
}

TEST(StringExtensionsToColor, ParsesHtmlColoursAndNames) {
  // Short forms double each digit, so the alpha 8 in #00F8 becomes 0x88, or 136 of 255. Without an
  // alpha the colour is opaque, and names ignore case.
  struct Case {
    const char* text;
    Color color;
  } cases[] = {
      {"#FF0000", {1, 0, 0, 1}},
      {"#ff000080", {1, 0, 0, 128 / 255.0f}},
      {"#0F0", {0, 1, 0, 1}},
      {"#00F8", {0, 0, 1, 136 / 255.0f}},
      {"#336699", {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1}},
      {"red", {1, 0, 0, 1}},
      {"White", {1, 1, 1, 1}},
      {"ORANGE", {1, 0xA5 / 255.0f, 0, 1}},
      {"grey", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
      {"navy", {0, 0, 128 / 255.0f, 1}},
  };
  for (const Case& c : cases) {
    Color got = StringExtensions::ToColor(c.text);
    EXPECT_FLOAT_EQ(got.r, c.color.r) << c.text;
    EXPECT_FLOAT_EQ(got.g, c.color.g) << c.text;
    EXPECT_FLOAT_EQ(got.b, c.color.b) << c.text;
    EXPECT_FLOAT_EQ(got.a, c.color.a) << c.text;
  }
  EXPECT_NEAR(StringExtensions::ToColor("#FF000080").a, 0.5f, 0.01f);
}

TEST(StringExtensionsToColor, GivesMagentaOnFailure) {
  // Only 3, 4, 6 or 8 hex digits after the # are accepted. A missing #, an unknown name or a
  // trailing blank fails as well.
  for (const char* bad : {"", "#", "#12", "#12345", "#1234567", "#GGGGGG", "FF0000", "nocolour",
                          "red ", "#FF0000FF00"}) {
    EXPECT_EQ(StringExtensions::ToColor(bad), Color(1, 0, 1, 1)) << bad;
  }
}

TEST(StringExtensionsLayers, NamesToLayersAndMasks) {
  LayerMask::SetLayerName(8, "Player");
  EXPECT_EQ(StringExtensions::ToLayer("Default"), 0);
  EXPECT_EQ(StringExtensions::ToLayer("UI"), 5);
  EXPECT_EQ(StringExtensions::ToLayer("Player"), 8);
  EXPECT_EQ(StringExtensions::ToLayer("NoSuchLayer"), -1);
  EXPECT_EQ(StringExtensions::ToLayerMask("Player"), 256);
  // Layers 0 and 5 give 1 + 32 = 33.
  EXPECT_EQ(StringExtensions::ToLayerMask(std::vector<std::string>{"Default", "UI"}), 33);
  EXPECT_EQ(StringExtensions::ToLayerMask(std::vector<std::string>{}), 0);
  // An unknown name yields -1, whose low five bits select bit 31.
  EXPECT_EQ(StringExtensions::ToLayerMask("NoSuchLayer"), INT_MIN);
  // An empty name takes the layer out of the shared table, so the lookup fails again.
  LayerMask::SetLayerName(8, "");
  EXPECT_EQ(StringExtensions::ToLayer("Player"), -1);
}

TEST(StringExtensionsVersion, CompareVersionOrdersDottedVersions) {
  // The result is the difference of the first unequal pieces: 3.5.1 against 3.2.9 gives 5 - 2 = 3.
  // Pieces compare as numbers, so 10 is above 9 and 02 equals 2. When one version runs out first,
  // the shorter one counts as the greater. Equal texts give 0 even if they are not numbers.
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"1.10.0", "1.9.0", 1},        {"1.9.0", "1.10.0", -1}, {"2.0", "2.0", 0},
      {"1.2", "1.2.1", 1},           {"1.2.1", "1.2", -1},    {"1.02", "1.2", 0},
      {"3.5.1", "3.2.9", 3},         {"abc", "abc", 0},       {"1", "4", -3},
      {"2147483647", "-5", INT_MAX},  // saturated instead of wrapping to a negative value
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringExtensions::CompareVersion(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
}

TEST(StringExtensionsVersion, CompareVersionRejectsNonNumberPieces) {
  EXPECT_THROW(StringExtensions::CompareVersion("1.x", "1.2"), std::invalid_argument);
  // The first pieces are equal, so the comparison goes on to the empty piece and fails there.
  EXPECT_THROW(StringExtensions::CompareVersion("1..2", "1.1.2"), std::invalid_argument);
  EXPECT_THROW(StringExtensions::CompareVersion("1.2-beta", "1.2"), std::invalid_argument);
  EXPECT_THROW(StringExtensions::CompareVersion("1.99999999999", "1.2"), std::out_of_range);
}

TEST(StringExtensionsVersion, IsVersionFindsThreeNumbersAnywhere) {
  // Looks for three runs of digits joined by single dots, with anything before or after. In "1.2.x
  // 4.5.6" the first attempt breaks off at the x and the second group matches.
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {
      {"release 1.2.3-beta", true}, {"1.2", false},        {"1.2.3", true},
      {"v10.20.30", true},          {"1..2.3", false},     {"1.2.", false},
      {"a1.b2.3", false},           {"1.2.x 4.5.6", true}, {"", false},
      {"12.3.45.6", true},          {"1.2 .3", false},     {".1.2.3", true},
  };
  for (const Case& c : cases) EXPECT_EQ(StringExtensions::IsVersion(c.text), c.expected) << c.text;
}

TEST(StringExtensionsCheckPictograph, PassesJapaneseAndRefusesEmoji) {
  // True means that the text holds something outside the accepted Japanese character set, not only
  // emoji: Korean and accented Latin letters are refused too.
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {
      {"", false},
      {"Hello, world ~ C:\\path", false},
      {"ひらがな カタカナ", false},
      {"漢字の文章です。", false},
      {"ﾊﾝｶｸｶﾅ", false},
      {"髙橋さん ① ～", false},  // vendor characters of the Windows form of Shift_JIS
      // Characters that only the strict form round-trips, as phones type them.
      {"10時〜12時", false},
      {"‖ − ¢ £ ¬ —", false},
      {"〜①", false},  // each form keeps one of the two
      {"〜😀", true},
      {"ゲームを始める😀", true},
      {"🎮", true},
      {"Ünïcödé", true},  // Latin letters with diacritics are outside the set
      {"한국어", true},
      {"\xFF\xFE broken", true},  // malformed UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringExtensions::CheckPictograph(c.text), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace tl
