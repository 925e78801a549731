// The scene data file: designer values applied by member name, and errors that name the file,
// the class and the member.
#include <gtest/gtest.h>

#include <fstream>

#include "flow/GameMode.h"
#include "flow/PlayerParams.h"
#include "scene/SceneData.h"

using namespace tl;

namespace {

// The defaults of mode and cost differ from the values the first test applies, so a member that
// was skipped shows up as a wrong value.
struct Tuning {
  GameMode mode = GameMode::Warrior;
  int cost = 15;
  float speed = 2.0f;
  bool flag = false;
  std::vector<PlayerParams> params;
};

// The table is bound to the members of `t` and writes straight into them, so `t` must outlive
// every use of the table. The lambda describes one record of the list in the same way, which lets
// an error point inside a record.
FieldTable Table(Tuning& t) {
  FieldTable f;
  f.Enum("gameMode", t.mode, {{"Warrior", GameMode::Warrior}, {"Gunner", GameMode::Gunner}})
      .Int("PLAYER_COST_INIT", t.cost)
      .Float("WARRIOR_MOVE_SPEED", t.speed)
      .Bool("PLAYER_COST_CALC_FLAG", t.flag)
      .List<PlayerParams>("WARRIOR_PARAMS", t.params, [](FieldTable& r, PlayerParams& p) {
        r.Int("hp", p.hp).Int("atk", p.atk).Float("interval", p.interval).Bool("withCartridge",
                                                                                p.withCartridge);
      });
  return f;
}

}  // namespace

TEST(SceneData, AppliesMembersAndKeepsDefaultsOfMissingOnes) {
  // 20.0 is written as a real number but has no fraction, so the int member takes it as 20. The
  // error cases below show that 1.5 is refused for the same member.
  auto d = SceneData::Parse(
      R"({"StageManager":{"gameMode":"Gunner","PLAYER_COST_INIT":20.0,
          "WARRIOR_PARAMS":[{"hp":5,"atk":2},{"hp":7,"interval":0.5,"withCartridge":true}]}})",
      "Main.json");
  Tuning t;
  d.Apply("StageManager", Table(t));
  EXPECT_EQ(t.mode, GameMode::Gunner);
  EXPECT_EQ(t.cost, 20);
  EXPECT_FLOAT_EQ(t.speed, 2.0f);  // missing: default kept
  ASSERT_EQ(t.params.size(), 2u);
  EXPECT_EQ(t.params[0].hp, 5);
  EXPECT_EQ(t.params[0].atk, 2);
  // The 2 read for record 0 must not carry over into record 1.
  EXPECT_EQ(t.params[1].atk, 0);  // missing in the record: the record's default
  EXPECT_FLOAT_EQ(t.params[1].interval, 0.5f);
  EXPECT_TRUE(t.params[1].withCartridge);
  // A class the file does not hold changes nothing.
  Tuning u;
  d.Apply("ActorManager", Table(u));
  EXPECT_EQ(u.cost, 15);
}

// Each text breaks one rule: an unknown name, a wrong JSON type, a fraction for an int, or a
// number past its range, as 3000000000 is above 2147483647. Records count from 0, so the bad name
// in the second one is reported as WARRIOR_PARAMS[1].hpp, while a record that is no object is
// named by its index alone.
TEST(SceneData, ErrorsNameFileClassAndMember) {
  struct Case {
    const char* text;
    const char* cls;
    const char* member;
  } cases[] = {
      {R"({"StageManager":{"PLAYER_COST_INITX":1}})", "StageManager", "PLAYER_COST_INITX"},
      {R"({"StageManager":{"PLAYER_COST_INIT":"15"}})", "StageManager", "PLAYER_COST_INIT"},
      {R"({"StageManager":{"PLAYER_COST_INIT":1.5}})", "StageManager", "PLAYER_COST_INIT"},
      {R"({"StageManager":{"PLAYER_COST_INIT":3000000000}})", "StageManager", "PLAYER_COST_INIT"},
      {R"({"StageManager":{"WARRIOR_MOVE_SPEED":true}})", "StageManager", "WARRIOR_MOVE_SPEED"},
      {R"({"StageManager":{"PLAYER_COST_CALC_FLAG":1}})", "StageManager", "PLAYER_COST_CALC_FLAG"},
      {R"({"StageManager":{"gameMode":"Archer"}})", "StageManager", "gameMode"},
      {R"({"StageManager":{"gameMode":7}})", "StageManager", "gameMode"},
      {R"({"StageManager":{"WARRIOR_PARAMS":{}}})", "StageManager", "WARRIOR_PARAMS"},
      {R"({"StageManager":{"WARRIOR_PARAMS":[{"hp":1},{"hpp":2}]}})", "StageManager",
       "WARRIOR_PARAMS[1].hpp"},
      {R"({"StageManager":{"WARRIOR_PARAMS":[3]}})", "StageManager", "WARRIOR_PARAMS[0]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Parsing stays outside the try block: these texts are well formed at file level, and the
    // error has to come from Apply.
    auto d = SceneData::Parse(c.text, "data/Main.json");
    Tuning t;
    try {
      d.Apply("StageManager", Table(t));
      // Reached only when Apply accepted the text. The failure does not end the loop, so the
      // remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const SceneDataError& e) {
      EXPECT_EQ(e.file(), "data/Main.json");
      EXPECT_EQ(e.className(), c.cls);
      EXPECT_EQ(e.member(), c.member);
      std::string what = e.what();
      EXPECT_NE(what.find("data/Main.json"), std::string::npos);
      EXPECT_NE(what.find(std::string(c.cls) + "." + c.member), std::string::npos) << what;
    }
  }
}

TEST(SceneData, FileLevelErrors) {
  EXPECT_THROW(SceneData::Parse("{not json", "x.json"), SceneDataError);
  EXPECT_THROW(SceneData::Parse("[1,2]", "x.json"), SceneDataError);
  try {
    SceneData::Parse(R"({"StageManager":3})", "x.json");
    ADD_FAILURE();
  } catch (const SceneDataError& e) {
    EXPECT_EQ(e.className(), "StageManager");
  }
  // Parse accepts a class name it has no list for. Only CheckClasses, given the known names,
  // refuses Wizard.
  auto d = SceneData::Parse(R"({"StageManager":{},"Wizard":{}})", "x.json");
  try {
    d.CheckClasses({"StageManager", "ActorManager"});
    ADD_FAILURE();
  } catch (const SceneDataError& e) {
    EXPECT_EQ(e.className(), "Wizard");
  }
  try {
    SceneData::LoadFile("/nonexistent/dir/Main.json");
    ADD_FAILURE();
  } catch (const SceneDataError& e) {
    EXPECT_EQ(e.file(), "/nonexistent/dir/Main.json");
  }
}

// The text is atk divided by interval, with up to eight significant digits and no trailing zeros:
// 10 / 3 gives 3.3333333 and 7 / 2 gives 3.5. An interval of 0 gives a fixed text instead of a
// division.
TEST(PlayerParams, UpdateDPS) {
  struct Case {
    int atk;
    float interval;
    const char* dps;
  } cases[] = {{10, 0.5f, "20"}, {10, 0.25f, "40"}, {10, 0.0f, "計測不要"}, {10, 3.0f, "3.3333333"},
               {1, 8.0f, "0.125"}, {7, 2.0f, "3.5"}};
  for (const auto& c : cases) {
    PlayerParams p;
    p.atk = c.atk;
    p.interval = c.interval;
    p.UpdateDPS();
    EXPECT_EQ(p.dps, c.dps) << c.atk << "/" << c.interval;
  }
}
