/*
 * Checks that records survive the trip through DataToXML and XMLToData, and that bad documents are
 * refused. The test records list their members through TL_DATA_CONTRACT, and the type name becomes
 * the root element. Three outcomes are kept apart: a filled optional for a match, an empty one
 * when the root belongs to another type, and an XmlFormatError for malformed text or values.
 * Equality operators on the records allow a whole round trip to be compared in one step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "persistence/StringExtensions.h"
#include "platform/core/Debug.h"

namespace tl {
namespace {

enum class Mode { Warrior = 0, Gunner = 1 };

struct Cell {
  int posIndex = 0;
  int level = 0;
  TL_DATA_CONTRACT(Cell, posIndex, level)
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Has a member of every kind under test: signed and unsigned integers, a flag, both float sizes,
// an enum, text, optionals, lists and nested records.
struct SaveRecord {
  int stage = 0;
  std::int64_t coins = 0;
  std::uint32_t flags = 0;
  bool sound = false;
  float volume = 0;
  double ratio = 0;
  Mode mode = Mode::Warrior;
  std::string name;
  std::optional<int> bonus;
  std::optional<std::string> title;
  std::vector<int> levels;
  std::vector<std::string> tags;
  std::vector<Cell> cells;
  Cell best;
  TL_DATA_CONTRACT(SaveRecord, stage, coins, flags, sound, volume, ratio, mode, name, bonus, title,
                   levels, tags, cells, best)
  friend bool operator==(const SaveRecord&, const SaveRecord&) = default;
};

// Shares the member stage with SaveRecord, so only the name of the root element tells the two
// apart.
struct Other {
  int stage = 0;
  TL_DATA_CONTRACT(Other, stage)
};

// A record that nests itself, to reach any depth.
struct Node {
  std::vector<Node> children;
  TL_DATA_CONTRACT(Node, children)
};

SaveRecord Sample() {
  SaveRecord r;
  r.stage = 12;
  // Needs more than 32 bits, while the flags value below exceeds INT_MAX, so a detour through int
  // would spoil either one.
  r.coins = -9000000000LL;
  r.flags = 4000000000u;
  r.sound = true;
  r.volume = 0.1f;
  r.ratio = 1.0 / 3.0;
  r.mode = Mode::Gunner;
  r.name = "Ann <&> \"quoted\" 'x'";
  // The other optional, title, stays unset so that both states go through the round trip.
  r.bonus = 5;
  r.levels = {3, 1, 2};
  // Each text would be damaged by plain XML: blanks may be trimmed, parsers turn a carriage return
  // into a newline, and most control characters are not allowed in XML 1.0 at all.
  r.tags = {"", "  blanks  ", "line\r\nbreak\rcr\ttab", "日本語 😀", "\x01\x1F control"};
  r.cells = {{0, 1}, {14, 3}};
  r.best = {7, 9};
  return r;
}

TEST(DataContractXml, RoundTripsRecords) {
  SaveRecord a = Sample();
  std::string xml = StringExtensions::DataToXML(a);
  // Position 0 limits the search to the start, so the text must begin with the root element,
  // without an XML declaration.
  EXPECT_EQ(xml.rfind("<SaveRecord>", 0), 0u) << xml;
  std::optional<SaveRecord> back = StringExtensions::XMLToData<SaveRecord>(xml);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, a);
  EXPECT_EQ(back->volume, 0.1f);
  EXPECT_FALSE(back->title.has_value());
  EXPECT_EQ(StringExtensions::DataToXML(a, true), xml);  // isShorten has no effect

  // A record of defaults covers the empty lists and the empty text.
  SaveRecord empty;
  EXPECT_EQ(StringExtensions::XMLToData<SaveRecord>(StringExtensions::DataToXML(empty)), empty);
}

TEST(DataContractXml, RoundTripsSpecialNumbers) {
  SaveRecord r;
  // Includes the infinities, the smallest and largest magnitudes, and 1e-7f, whose exact value
  // depends on enough digits being written.
  for (float f : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                  -0.0f, 1e-7f}) {
    r.volume = f;
    EXPECT_EQ(StringExtensions::XMLToData<SaveRecord>(StringExtensions::DataToXML(r))->volume, f);
  }
  // NaN is not equal to itself, so it is tested on its own with isnan.
  r.ratio = std::nan("");
  EXPECT_TRUE(
      std::isnan(StringExtensions::XMLToData<SaveRecord>(StringExtensions::DataToXML(r))->ratio));
}

TEST(DataContractXml, ReadsHandWrittenDocuments) {
  // The members stand in another order than in the record, with an unknown element, a comment,
  // CDATA and blanks around a number, none of which may disturb the reading.
  const char* xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<SaveRecord>\n"
      "  <unknown>ignored</unknown>\n"
      "  <levels>\n    <item> 4 </item>\n    <item>5</item>\n  </levels>\n"
      "  <stage>3</stage>\n"
      "  <name><![CDATA[a<b]]></name>\n"
      "  <title nil=\"true\"/>\n"
      "  <!-- a comment -->\n"
      "</SaveRecord>";
  std::optional<SaveRecord> r = StringExtensions::XMLToData<SaveRecord>(xml);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->stage, 3);
  EXPECT_EQ(r->levels, (std::vector<int>{4, 5}));
  EXPECT_EQ(r->name, "a<b");
  EXPECT_EQ(r->coins, 0);  // missing members keep their defaults
  EXPECT_FALSE(r->title.has_value());
}

TEST(DataContractXml, RoundTripsInfiniteFloat) {
  InfiniteFloat big = InfiniteFloat::CreateInstance(1.25f, 303);
  std::string xml = StringExtensions::DataToXML(big);
  // Pins the exact text, so a change of element names or number format shows up here.
  EXPECT_EQ(xml, "<InfiniteFloat><value>1.25</value><index>303</index></InfiniteFloat>");
  EXPECT_EQ(StringExtensions::XMLToData<InfiniteFloat>(xml), big);
  InfiniteFloat odd = InfiniteFloat::CreateInstance(-3.3333333f, 9);
  EXPECT_EQ(StringExtensions::XMLToData<InfiniteFloat>(StringExtensions::DataToXML(odd)), odd);
  // A well-formed record of another type is not an error and gives an empty optional.
  EXPECT_FALSE(StringExtensions::XMLToData<InfiniteFloat>(StringExtensions::DataToXML(Other{1})));
  // A pair read as it stands is put in normal form; a non-finite mantissa becomes 1.
  LogCapture log;
  auto inf = StringExtensions::XMLToData<InfiniteFloat>(
      "<InfiniteFloat><value>INF</value><index>0</index></InfiniteFloat>");
  ASSERT_TRUE(inf);
  EXPECT_EQ(*inf, InfiniteFloat::One());
  EXPECT_EQ(inf->ToString(), "1.0");
  EXPECT_EQ(log.Count(LogLevel::Warning, "float value is Infinity."), 1u);
  // 1500 is 1.5 times 10^3, so the mantissa becomes 1.5 and the index rises from 2 to 5.
  EXPECT_EQ(StringExtensions::XMLToData<InfiniteFloat>(
                "<InfiniteFloat><value>1500</value><index>2</index></InfiniteFloat>"),
            InfiniteFloat(1.5f, 5));
}

TEST(DataContractXml, AnotherRecordTypeGivesNone) {
  std::string xml = StringExtensions::DataToXML(Other{4});
  EXPECT_FALSE(StringExtensions::XMLToData<SaveRecord>(xml).has_value());
  EXPECT_EQ(StringExtensions::XMLToData<Other>(xml)->stage, 4);
}

TEST(DataContractXml, RejectsMalformedDocumentsAndValues) {
  // The first rows break the document itself: empty text, a missing end tag, two roots. The others
  // are well formed but hold values that do not fit their member, such as 3000000000 for an int, a
  // negative number for an unsigned one, or an empty number.
  const char* bad[] = {
      "",
      "not xml",
      "<SaveRecord>",
      "<SaveRecord><stage>1</SaveRecord>",
      "<SaveRecord></SaveRecord><SaveRecord></SaveRecord>",
      "<SaveRecord><stage>abc</stage></SaveRecord>",
      "<SaveRecord><stage>3000000000</stage></SaveRecord>",
      "<SaveRecord><flags>-1</flags></SaveRecord>",
      "<SaveRecord><sound>yes</sound></SaveRecord>",
      "<SaveRecord><volume>1.5x</volume></SaveRecord>",
      "<SaveRecord><cells><Cell><level></level></Cell></cells></SaveRecord>",
  };
  for (const char* xml : bad) {
    EXPECT_THROW(StringExtensions::XMLToData<SaveRecord>(xml), XmlFormatError) << xml;
  }
}

TEST(DataContractXml, NeverLoadsEntities) {
  // Refers to an external file. The document must be refused as a whole, not read with the entity
  // left empty.
  const char* xxe =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE SaveRecord [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>\n"
      "<SaveRecord><name>&e;</name></SaveRecord>";
  EXPECT_THROW(StringExtensions::XMLToData<SaveRecord>(xxe), XmlFormatError);
  // Entities defined within the document are refused as well, although this one would expand to a
  // mere 40 characters.
  const char* internal =
      "<!DOCTYPE SaveRecord [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
      "<SaveRecord><name>&b;</name></SaveRecord>";
  EXPECT_THROW(StringExtensions::XMLToData<SaveRecord>(internal), XmlFormatError);
}

TEST(DataContractXml, RefusesDocumentsNestedTooDeep) {
  // Builds the given number of Node elements inside each other, with a children element between
  // each pair. The second loop closes them in reverse order.
  auto nested = [](int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += i == 0 ? "<Node>" : "<children><Node>";
    for (int i = depth - 1; i >= 0; --i) xml += i == 0 ? "</Node>" : "</Node></children>";
    return xml;
  };
  // 100 Node elements and the 99 children elements between them.
  EXPECT_TRUE(StringExtensions::XMLToData<Node>(nested(100)).has_value());  // 199 levels
  try {
    // Deep enough to exhaust the stack of a recursive reader without a limit, so the refusal must
    // come as an exception.
    StringExtensions::XMLToData<Node>(nested(200000));
    ADD_FAILURE() << "deep document accepted";
  } catch (const XmlFormatError& e) {
    EXPECT_NE(std::string(e.what()).find("nested deeper"), std::string::npos) << e.what();
  }
}

TEST(DataContractXml, RefusesToWriteNulCharacters) {
  SaveRecord r;
  // The length is given because the text would otherwise end at the zero byte. XML has no way to
  // write that character, not even as a reference, so writing must fail.
  r.name = std::string("a\0b", 3);
  EXPECT_THROW(StringExtensions::DataToXML(r), XmlFormatError);
}

}  // namespace
}  // namespace tl
