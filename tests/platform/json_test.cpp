/*
 * Exercises JsonUtility by writing and reading small records whose fields are listed with
 * TL_JSON_FIELDS. Writing follows that list; reading fills an object, keeps the values of fields
 * that the text lacks and skips unknown names. A failure is thrown as JsonError, which ErrorOf
 * turns into text so that the tests can compare its wording and location. Hooked, alone and nested
 * in Outer, shows when the hooks run and on which object.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>

#include "platform/storage/JsonUtility.h"

using namespace tl;

namespace {

enum class Mode { Warrior = 0, Gunner = 1 };

struct Cell {
  int posIndex = 0;
  int tier = 0;
  TL_JSON_FIELDS(Cell, posIndex, tier)
};

// Mixes the field kinds in one record: text, nested records, nested arrays, an enum, numbers,
// booleans and a vector. Defaults such as "b" and 1.5 are not zero, so a test can tell a field
// left alone from one that was cleared.
struct Board {
  std::string name = "b";
  std::vector<Cell> cells;
  std::vector<std::vector<int>> grid;
  std::vector<bool> flags;
  Mode mode = Mode::Warrior;
  float speed = 1.5f;
  double precise = 0.25;
  bool on = true;
  Vector3 at;
  TL_JSON_FIELDS(Board, name, cells, grid, flags, mode, speed, precise, on, at)
};

// Records the serializer's hooks.
struct Hooked {
  std::vector<int> raw;
  int sum = 0;     // derived, not serialised
  int before = 0;  // how often the hook ran on this object
  // Changes raw on each run, so a hook run on the caller's own object would show up as a longer
  // raw.
  void OnBeforeSerialize() {
    ++before;
    raw.push_back(sum);
  }
  // Starts again from zero, so sum depends on raw alone: 4, 5 and 6 give 15 whatever sum held
  // before.
  void OnAfterDeserialize() {
    sum = 0;
    for (int v : raw) sum += v;
  }
  TL_JSON_FIELDS(Hooked, raw)
};

struct Outer {
  std::vector<Hooked> items;
  TL_JSON_FIELDS(Outer, items)
};

// Holds three integer widths, each with its own range check. The default 7 is a value no test
// expects for i, so a read that silently left the field alone would fail.
struct Ints {
  int i = 7;
  std::uint8_t b = 0;
  std::int64_t l = 0;
  TL_JSON_FIELDS(Ints, i, b, l)
};

struct F {
  float f = 0;
  TL_JSON_FIELDS(F, f)
};

// Catches JsonError alone, so another exception type escapes and fails the test. The text returned
// when nothing is thrown matches none of the expected messages, so a missing error fails too.
std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const JsonError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

TEST(JsonUtilityTest, WritesFieldsInDeclarationOrderCompactly) {
  Board b;
  // The quote and the newline must come out escaped, while the two-byte UTF-8 character is written
  // as it stands.
  b.name = "x\"y\n\xC3\xA9";
  b.cells = {{7, 0}, {12, 1}};
  b.grid = {{1, 2}, {}};
  b.flags = {true, false};
  b.mode = Mode::Gunner;
  b.speed = 0.1f;
  b.at = {1, -2.5f, 0};
  // The enum is written as its number, the empty inner row is kept, and whole floats carry ".0".
  // 0.1f must appear as 0.1, not with the extra digits it would show once widened to a double.
  EXPECT_EQ(
      JsonUtility::ToJson(b),
      "{\"name\":\"x\\\"y\\n\xC3\xA9\",\"cells\":[{\"posIndex\":7,\"tier\":0},{\"posIndex\":12,"
      "\"tier\":1}],\"grid\":[[1,2],[]],\"flags\":[true,false],\"mode\":1,\"speed\":0.1,"
      "\"precise\":0.25,\"on\":true,\"at\":{\"x\":1.0,\"y\":-2.5,\"z\":0.0}}");

  Board back = JsonUtility::FromJson<Board>(JsonUtility::ToJson(b));
  EXPECT_EQ(back.name, b.name);
  ASSERT_EQ(back.cells.size(), 2u);
  EXPECT_EQ(back.cells[1].posIndex, 12);
  EXPECT_EQ(back.grid, b.grid);
  EXPECT_EQ(back.flags, b.flags);
  EXPECT_EQ(back.mode, Mode::Gunner);
  EXPECT_EQ(back.speed, 0.1f);
  EXPECT_EQ(back.at.y, -2.5f);
  EXPECT_NE(JsonUtility::ToJson(b, true).find("\n    \"cells\""), std::string::npos);
}

TEST(JsonUtilityTest, FloatsUseTheShortestRoundTripForm) {
  struct Case {
    float f;
    const char* text;
  };
  // One third needs eight digits to read back unchanged, negative zero keeps its sign, and the
  // last row is the largest finite float.
  for (auto c : {Case{0.5f, "0.5"}, Case{0.1f, "0.1"}, Case{1.0f / 3.0f, "0.33333334"},
                 Case{16777216.0f, "16777216.0"}, Case{-0.0f, "-0.0"}, Case{1e-7f, "1e-07"},
                 Case{3.4028235e38f, "3.4028235e+38"}}) {
    EXPECT_EQ(JsonUtility::ToJson(F{c.f}), std::string("{\"f\":") + c.text + "}");
  }
  // Every written float reads back as the same bits: a spread over the whole range, and the one
  // float whose shortest form reads back as its neighbour when parsed through a double.
  std::vector<float> floats{7.038531e-26f};
  // 0x7F800000 is the bit pattern of infinity, so the loop stays among finite values from zero up,
  // denormals included. The step yields about 28,700 of them, and the loop below tries each with
  // both signs.
  for (std::uint32_t bits = 0; bits < 0x7F800000u; bits += 0x00012345u)
    floats.push_back(std::bit_cast<float>(bits));
  for (float f : floats) {
    for (float v : {f, -f}) {
      F back = JsonUtility::FromJson<F>(JsonUtility::ToJson(F{v}));
      // Compares bits because 0.0f == -0.0f holds, which would hide a lost sign.
      ASSERT_EQ(std::bit_cast<std::uint32_t>(back.f), std::bit_cast<std::uint32_t>(v)) << v;
    }
  }
  EXPECT_NE(ErrorOf([] {
              JsonUtility::ToJson(F{std::numeric_limits<float>::quiet_NaN()});
            }).find("non-finite"),
            std::string::npos);
  EXPECT_NE(ErrorOf([] {
              JsonUtility::ToJson(F{std::numeric_limits<float>::infinity()});
            }).find("non-finite"),
            std::string::npos);
  // 1e39 fits a double but lies above the float limit of about 3.4e38, so the error has to come
  // from the narrowing.
  EXPECT_NE(ErrorOf([] { JsonUtility::FromJson<F>("{\"f\":1e39}"); }).find("out of range"),
            std::string::npos);
  EXPECT_EQ(JsonUtility::FromJson<F>("{\"f\":3}").f, 3.0f);
}

TEST(JsonUtilityTest, IntegersAcceptAnyIntegralNumberForm) {
  // The value decides, not the spelling: 1500e-1 is 150 and so counts as an integer.
  for (const char* text : {"150", "150.0", "1.5e2", "1500e-1", "150.000"}) {
    EXPECT_EQ(JsonUtility::FromJson<Ints>(std::string("{\"i\":") + text + "}").i, 150) << text;
  }
  EXPECT_EQ(JsonUtility::FromJson<Ints>("{\"i\":-2147483648}").i, std::numeric_limits<int>::min());
  EXPECT_EQ(JsonUtility::FromJson<Ints>("{\"i\":2.147483647e9}").i,
            std::numeric_limits<int>::max());
  // A double cannot hold this number and would round it up to 2^63, so it must be read as an
  // integer all the way.
  EXPECT_EQ(JsonUtility::FromJson<Ints>("{\"l\":9223372036854775807}").l,
            std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(JsonUtility::FromJson<Ints>("{\"b\":255.0}").b, 255);

  struct Bad {
    const char* json;
    const char* error;
  };
  // Many rows lie one step outside a limit, such as 256 for a byte. The message prints the parsed
  // number rather than the source text: -2.147483649e9 comes back as -2147483649.0.
  for (auto c :
       {Bad{"{\"i\":150.7}", "at .i: expected an integer, got a number 150.7"},
        Bad{"{\"i\":2147483648}", "at .i: integer 2147483648 is out of range"},
        Bad{"{\"i\":-2.147483649e9}", "at .i: integer -2147483649.0 is out of range"},
        Bad{"{\"i\":1e300}", "at .i: integer 1e+300 is out of range"},
        Bad{"{\"b\":256}", "at .b: integer 256 is out of range"},
        Bad{"{\"b\":-1}", "at .b: integer -1 is out of range"},
        Bad{"{\"l\":9223372036854775808}", "at .l: integer 9223372036854775808 is out of range"},
        Bad{"{\"l\":9.3e18}", "at .l: integer 9.3e+18 is out of range"},
        Bad{"{\"i\":\"3\"}", "at .i: expected an integer, got a string \"3\""},
        Bad{"{\"i\":true}", "at .i: expected an integer, got a boolean true"},
        Bad{"{\"i\":null}", "at .i: expected an integer, got null"}}) {
    EXPECT_EQ(ErrorOf([&] { JsonUtility::FromJson<Ints>(c.json); }), c.error) << c.json;
  }
}

TEST(JsonUtilityTest, ReadingKeepsMissingFieldsAndReportsWrongTypesWithTheirLocation) {
  // The unknown field is skipped along with its nested values, and the cell without posIndex keeps
  // the default of its type.
  Board b = JsonUtility::FromJson<Board>("{\"unknown\":[1,{}],\"cells\":[{\"tier\":3}]}");
  EXPECT_EQ(b.name, "b");
  EXPECT_EQ(b.speed, 1.5f);
  ASSERT_EQ(b.cells.size(), 1u);
  EXPECT_EQ(b.cells[0].posIndex, 0);
  EXPECT_EQ(b.cells[0].tier, 3);

  Board existing;
  existing.name = "kept";
  existing.cells = {{1, 1}, {2, 2}};
  // Unlike FromJson, this reads into an object that already has values, so just speed may change.
  JsonUtility::FromJsonOverwrite("{\"speed\":2}", existing);
  EXPECT_EQ(existing.name, "kept");
  EXPECT_EQ(existing.cells.size(), 2u);
  EXPECT_EQ(existing.speed, 2.0f);

  // Indexes count from zero: the empty first cell is valid, so the path names cells[1].
  EXPECT_EQ(ErrorOf([] { JsonUtility::FromJson<Board>("{\"cells\":[{},{\"tier\":\"x\"}]}"); }),
            "at .cells[1].tier: expected an integer, got a string \"x\"");
  EXPECT_EQ(ErrorOf([] { JsonUtility::FromJson<Board>("{\"on\":1}"); }),
            "at .on: expected true or false, got a number 1");
  EXPECT_EQ(ErrorOf([] { JsonUtility::FromJson<Board>("{\"cells\":{}}"); }),
            "at .cells: expected an array, got an object");
  // A wrong type at the root has no path, so the message has no "at" part.
  EXPECT_EQ(ErrorOf([] { JsonUtility::FromJson<Board>("[]"); }),
            "expected an object, got an array");
  EXPECT_EQ(ErrorOf([] { JsonUtility::FromJson<Board>("{\"name\":5}"); }),
            "at .name: expected a string, got a number 5");
}

TEST(JsonUtilityTest, HooksRunBeforeWritingAndAfterReading) {
  Hooked h;
  h.raw = {1, 2};
  h.sum = 10;
  EXPECT_EQ(JsonUtility::ToJson(h), "{\"raw\":[1,2,10]}");
  EXPECT_EQ(h.before, 0);  // the hook ran on a copy: the caller's object is unchanged
  EXPECT_EQ(h.raw.size(), 2u);

  Hooked back = JsonUtility::FromJson<Hooked>("{\"raw\":[4,5,6]}");
  EXPECT_EQ(back.sum, 15);

  // Hooks of nested records run too.
  Outer o = JsonUtility::FromJson<Outer>("{\"items\":[{\"raw\":[1]},{\"raw\":[2,3]}]}");
  ASSERT_EQ(o.items.size(), 2u);
  EXPECT_EQ(o.items[1].sum, 5);
  // Each nested hook appends its own sum: 1 to the first record, 2 + 3 = 5 to the second.
  EXPECT_EQ(JsonUtility::ToJson(o), "{\"items\":[{\"raw\":[1,1]},{\"raw\":[2,3,5]}]}");
}

TEST(JsonUtilityTest, MalformedAndHostileInputGivesClearErrors) {
  struct Case {
    std::string text;
    const char* fragment;
  };
  // Neither nested text is ever closed, so the depth limit has to be reported ahead of the syntax
  // error. Without a limit, a recursive reader could run out of stack on 100000 levels.
  std::string deep(100000, '[');
  std::string deepObj;
  for (int i = 0; i < 200; ++i) deepObj += "{\"a\":";
  // The NUL text is built by count because a plain literal would end at its first NUL. 1e400 is
  // too large even for a double, so it fails while parsing, unlike 1e39 above.
  for (auto& c :
       {Case{"", "invalid JSON"}, Case{"{\"cells\":[", "invalid JSON"},
        Case{std::string(16, '\0'), "invalid JSON"}, Case{"{\"name\":\"\xFF\"}", "invalid JSON"},
        Case{"{\"speed\":1e400}", "invalid JSON"}, Case{deep, "nested deeper than 128"},
        Case{deepObj, "nested deeper than 128"}, Case{"{} {}", "invalid JSON"}}) {
    EXPECT_NE(ErrorOf([&] { JsonUtility::FromJson<Board>(c.text); }).find(c.fragment),
              std::string::npos)
        << c.text.substr(0, 20);
  }
  // Brackets inside strings do not count as nesting.
  Board b = JsonUtility::FromJson<Board>("{\"name\":\"" + std::string(500, '[') + "\\\"{\"}");
  // 500 brackets would pass the limit of 128 if counted. The escaped quote must not end the
  // string, or the brace after it would count as well.
  EXPECT_EQ(b.name, std::string(500, '[') + "\"{");
  // A leading byte-order mark is accepted.
  EXPECT_EQ(JsonUtility::FromJson<Board>("\xEF\xBB\xBF{\"name\":\"z\"}").name, "z");
  // Text that is not UTF-8 cannot be written.
  Board bad;
  bad.name = "\xFF";
  EXPECT_NE(ErrorOf([&] { JsonUtility::ToJson(bad); }).find("cannot write JSON"),
            std::string::npos);
}
