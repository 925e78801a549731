// The headless driver as a user runs it: the built program, a script, its answers and the save
// file it leaves in the data directory.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "TempDataDir.h"

namespace {

using nlohmann::json;

// Each test writes a command script, runs the built program on it through the shell, and judges
// the run by its exit code, its output lines and its error text. Drive makes that round trip and
// hands back a Session, whose Line parses one output line as JSON. Answers are matched to commands
// by position, so a test has to know which commands of its script answer. Runs within one test
// share the fixture's data directory: a second Drive goes on from the save the first one left,
// unless the test removes it.
struct Session {
  // Stays -1 when the program did not exit normally, for example when a signal ended it, so it can
  // match none of the expected codes.
  int exitCode = -1;
  std::vector<std::string> lines;
  std::string err;
  // Throws when the line is missing or is not JSON, so tests assert the line count before they
  // index.
  json Line(std::size_t i) const { return json::parse(lines.at(i)); }
};

// A file that cannot be opened gives an empty string, not an error; a run that wrote nothing then
// shows up as zero lines.
std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class DriverTest : public ::testing::Test {
 protected:
  tl::test::TempDataDir dir{false};

  // `extra` goes into the command line unquoted so that it can hold several options; callers quote
  // the paths inside it themselves. The script and both output files are overwritten by each call,
  // so a Session keeps copies of their text.
  Session Drive(const std::string& script, const std::string& extra = "") {
    dir.Write("script.txt", script);
    std::string out = dir.File("out.txt"), err = dir.File("err.txt");
    // The single quotes keep a path with spaces as one shell word. The fixed seed makes the same
    // script start from the same random state in each run.
    std::string cmd = std::string(TL_BINARY_DIR) + "/tierlane --headless --data-dir '" +
                      dir.Path() + "' --seed 3 " + extra + " --script '" +
                      dir.File("script.txt") + "' >'" + out + "' 2>'" + err + "'";
    // Blocks until the program has ended, so both output files are complete when they are read
    // below.
    int status = std::system(cmd.c_str());
    Session r;
    // system() returns a wait status, not the exit code: on Linux an exit with 3 comes back as
    // 768, and WEXITSTATUS takes the 3 out of it.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(Slurp(out));
    // getline drops the line ends and adds no empty entry for the last one, so the size of `lines`
    // is the number of answers.
    for (std::string l; std::getline(lines, l);) r.lines.push_back(l);
    r.err = Slurp(err);
    return r;
  }
};

TEST_F(DriverTest, BuysMergesAndDragsThroughThePointer) {
  Session r = Drive("state\nbuy\n# comment\n\nstate\nbuy\nstate\nquit\nstate\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 6u) << r.err;  // nothing after quit
  json first = r.Line(0);
  EXPECT_EQ(first["stage"], 1);
  EXPECT_EQ(first["coins"], 20);
  EXPECT_EQ(first["price"], 15);
  EXPECT_EQ(first["phase"], "preparing");
  EXPECT_EQ(first["texts"]["stage"], "Stage1");
  EXPECT_EQ(first["texts"]["coin"], "20");
  EXPECT_EQ(first["texts"]["price"], "15");
  EXPECT_EQ(first["panels"]["start"], true);
  EXPECT_EQ(first["panels"]["result"], false);
  EXPECT_EQ(first["grid"].size(), 1u);
  EXPECT_EQ(first["groups"].size(), 5u);
  EXPECT_EQ(first["enemies"].size(), 5u);
  EXPECT_EQ(first["chests"].size(), 5u);
  EXPECT_EQ(r.Line(1), json({{"ok", true}}));
  json second = r.Line(2);
  // 20 coins less the price of 15 leaves 5, and the price shown goes up to 18, which is why the
  // next buy is refused.
  EXPECT_EQ(second["coins"], 5);
  EXPECT_EQ(second["texts"]["coin"], "5");
  EXPECT_EQ(second["texts"]["price"], "18");
  EXPECT_EQ(second["purchases"], 1);
  ASSERT_EQ(second["grid"].size(), 2u);
  EXPECT_EQ(r.Line(3), json({{"ok", false}}));  // 5 < 18
  EXPECT_EQ(r.Line(4)["coins"], 5);

  // A second session on the same data: merge the two, then drag the result to a free cell.
  int a = second["grid"][0]["cell"], b = second["grid"][1]["cell"];
  // The cells of the two fighters are read from the answer, not assumed. Two cells can block at
  // most two values, so the search ends at 2 or lower; with fighters in 0 and 1 it gives 2.
  int free = 0;
  while (free == a || free == b) ++free;
  // With two numbers drag goes from cell to cell; with three, the last two are a point on the
  // ground, x and z. A state follows each drag, so the odd lines of the session hold the grid
  // after each step.
  std::string script = "drag " + std::to_string(a) + " " + std::to_string(b) + "\nstate\n" +
                       "drag " + std::to_string(b) + " " + std::to_string(free) + "\nstate\n" +
                       "drag " + std::to_string(free) + " 9 0.5\nstate\n";
  Session s = Drive(script);
  ASSERT_EQ(s.exitCode, 0) << s.err;
  ASSERT_EQ(s.lines.size(), 6u);
  EXPECT_EQ(s.Line(0), json({{"ok", true}}));
  json merged = s.Line(1);
  ASSERT_EQ(merged["grid"].size(), 1u);
  EXPECT_EQ(merged["grid"][0]["cell"], b);
  EXPECT_EQ(merged["grid"][0]["tier"], 1);
  // The label counts from one while tiers count from zero, so tier 1 reads "2".
  EXPECT_EQ(merged["grid"][0]["label"], "2");
  EXPECT_EQ(s.Line(3)["grid"][0]["cell"], free);
  json edge = s.Line(5)["grid"][0];  // beyond the grid at x 9, z 0.5: the edge cell 4
  EXPECT_EQ(edge["cell"], 4);
  EXPECT_EQ(edge["x"], 2.0);
  EXPECT_EQ(edge["z"], 0.0);
  // Each `data` value in the save is itself JSON stored as a string, hence the backslashes in the
  // expected text. Coins and purchases still hold the first session's 5 and 1: drags cost nothing,
  // and the refused buy was not counted.
  std::string saved = dir.Read("Main_Data.pomelo");
  EXPECT_NE(saved.find(R"({\"infos\":[{\"posIndex\":4,\"tier\":1}]})"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"({"tag":"COIN_NUM","data":"{\"target\":[5.0]}"})"), std::string::npos);
  EXPECT_NE(saved.find(R"({"tag":"PURCHASE_NUM","data":"{\"target\":[1.0]}"})"), std::string::npos);
}

// On a full grid fighters stand before others on screen. A drag grabs the fighter it names and
// drops onto the one it names, or answers an error and touches nothing: it never merges another
// pair than the one it was given (as pressing on the front fighter's collider once did).
TEST_F(DriverTest, DragOnAFullGridMergesTheNamedPairOrNothing) {
  // Fills all 15 cells with tier 0 fighters, so each pair could merge and no cell is free. The
  // quotes are escaped because this text ends up inside the `data` string.
  std::string infos;
  for (int cell = 0; cell < 15; ++cell)
    infos += (cell ? "," : "") + std::string(R"({\"posIndex\":)") + std::to_string(cell) +
             R"(,\"tier\":0})";
  const std::string save =
      R"({"target":[{"tag":"PLAYER_INFO","data":"{\"target\":[{\"infos\":[)" + infos + R"(]}]}"}]})";
  // Rows are five cells wide, so 0 and 5 stand one behind the other. The pairs cover both
  // directions, one and two rows apart, side by side and diagonal.
  const std::pair<int, int> drags[] = {{0, 5},  {5, 0},  {5, 10}, {10, 5}, {10, 0}, {0, 10},
                                       {6, 0},  {0, 6},  {12, 2}, {2, 12}, {7, 8},  {3, 4},
                                       {14, 9}, {9, 14}, {4, 13}, {13, 4}};
  int merged = 0;
  for (auto [from, to] : drags) {
    SCOPED_TRACE("drag " + std::to_string(from) + " " + std::to_string(to));
    // The previous drag may have changed the save, so each pair starts again from the same full
    // grid.
    for (const auto& f : dir.Files()) std::filesystem::remove(dir.File(f));
    dir.Write("Main_Data.pomelo", save);
    Session r = Drive("drag " + std::to_string(from) + " " + std::to_string(to) + "\nstate\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 2u) << r.err;
    json answer = r.Line(0), grid = r.Line(1)["grid"];
    // Keyed by cell, so two fighters reported on one cell would count as one and show up as a
    // wrong size.
    std::map<int, int> tiers;
    for (const auto& f : grid) tiers[f["cell"].get<int>()] = f["tier"].get<int>();
    // A merge empties `from`, raises `to` from tier 0 to 1 and leaves 14 fighters. Whatever else
    // is answered, even ok, all fifteen must still be there at tier 0.
    if (answer["ok"] == true && tiers.size() == 14u) {
      ++merged;
      EXPECT_EQ(tiers.count(from), 0u);
      EXPECT_EQ(tiers[to], 1);
    } else {
      EXPECT_EQ(tiers.size(), 15u) << "ok " << answer["ok"];
      for (const auto& [cell, tier] : tiers) EXPECT_EQ(tier, 0) << "cell " << cell;
    }
  }
  // Without this floor the test would also pass if each drag were refused.
  EXPECT_GE(merged, 4) << "a front fighter can always be dropped onto the one behind it";
}

TEST_F(DriverTest, StateReportsTheHowToPlayPagesThatHelpOpensAndTurns) {
  // The page goes 0, 1, 0, then a refused turn back, then closed, which is reported as page -1.
  // The refused turn leaves the help open on page 0.
  Session r = Drive("state\nhelp\nhelp next\nstate\nhelp prev\nhelp prev\nhelp close\n"
                    "state\nhelp sideways\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 9u) << r.err;
  EXPECT_EQ(r.Line(0)["panels"]["help"], false);
  EXPECT_EQ(r.Line(0)["help"], json({{"open", false}, {"page", -1}}));
  EXPECT_EQ(r.Line(1), json({{"ok", true}, {"open", true}, {"page", 0}}));
  EXPECT_EQ(r.Line(2), json({{"ok", true}, {"open", true}, {"page", 1}}));
  EXPECT_EQ(r.Line(3)["panels"]["help"], true);
  EXPECT_EQ(r.Line(3)["help"]["page"], 1);
  EXPECT_EQ(r.Line(4)["page"], 0);
  EXPECT_EQ(r.Line(5), json({{"ok", false}, {"open", true}, {"page", 0}})) << "no page before";
  EXPECT_EQ(r.Line(6), json({{"ok", true}, {"open", false}, {"page", -1}}));
  EXPECT_EQ(r.Line(7)["panels"]["help"], false);
  EXPECT_EQ(r.Line(8)["ok"], false);
}

TEST_F(DriverTest, BadCommandsAnswerAndTheDriverGoesOn) {
  // The first ten commands are wrong in name, argument count, range or number format; cell 15 is
  // just past the last cell, 14. The six after them are valid, which makes 16 answers.
  Session r = Drive(
      "jump\ndrag 3\ndrag 99 1\ndrag x 1\ndrag 0 1 nan\nframes -1\nseconds abc\n"
      "until flying\ntimescale -2\ntap 15\nframes 6\nstart\nuntil running 1\ntimescale 0.5\n"
      "until won 0.5\nstate\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 16u);
  for (int i = 0; i < 10; ++i) {
    json l = r.Line(i);
    EXPECT_EQ(l["ok"], false) << r.lines[i];
    EXPECT_TRUE(l["error"].is_string()) << r.lines[i];
  }
  EXPECT_EQ(r.Line(10)["ok"], true);
  // This also shows that the ten refused commands moved no time: seven frames of 1/60 s are about
  // 0.117 s.
  EXPECT_NEAR(r.Line(10)["time"].get<double>(), 7.0 / 60.0, 1e-6);  // the first frame and six
  EXPECT_EQ(r.Line(11), json({{"ok", true}}));
  EXPECT_EQ(r.Line(12)["ok"], true);
  EXPECT_EQ(r.Line(13), json({{"ok", true}}));
  // Running out of time is an answer, not a fatal error: the state after it is still answered and
  // the exit code stays 0.
  EXPECT_EQ(r.Line(14), json({{"ok", false}, {"error", "timeout"}}));
  EXPECT_EQ(r.Line(15)["phase"], "running");
  EXPECT_EQ(r.Line(15)["panels"]["start"], false);
}

TEST_F(DriverTest, DamagedSavedGridStillStarts) {
  // The grid holds a cell out of range, cell 3 twice, and a tier of 77. The message names the
  // first of these, cell 20.
  dir.Write("Main_Data.pomelo",
            R"({"target":[{"tag":"PLAYER_INFO","data":"{\"target\":[{\"infos\":[{\"posIndex\":20,\"tier\":0},{\"posIndex\":3,\"tier\":0},{\"posIndex\":3,\"tier\":1},{\"posIndex\":4,\"tier\":77}]}]}"}]})");
  Session r = Drive("state\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json s = r.Line(0);
  // The damaged file is kept aside and the game starts as a new player.
  ASSERT_EQ(s["grid"].size(), 1u);
  EXPECT_EQ(s["grid"][0]["tier"], 0);
  EXPECT_NE(r.err.find("is damaged (a damaged value: PLAYER_INFO holds cell 20)"),
            std::string::npos)
      << r.err;
  bool keptAside = false;
  // rfind with position 0 matches only at the start of the name, so whatever follows the prefix
  // does not matter.
  for (const auto& f : dir.Files()) keptAside |= f.rfind("Main_Data.pomelo.damaged-", 0) == 0;
  EXPECT_TRUE(keptAside);
}

TEST_F(DriverTest, AnswersCarryTheSaveErrorWhileProgressCannotBeSaved) {
  // A directory in the save file's place cannot be read, so nothing is saved over it.
  std::filesystem::create_directory(dir.File("Main_Data.pomelo"));
  Session r = Drive("buy\nstate\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The purchase itself goes through and counts in memory; the save error is reported beside it
  // and does not turn the answer into a failure.
  EXPECT_EQ(r.Line(0)["ok"], true);
  EXPECT_EQ(r.Line(0)["saveError"].get<std::string>().rfind("Progress cannot be saved: ", 0), 0u);
  EXPECT_EQ(r.Line(1)["purchases"], 1);
  EXPECT_TRUE(r.Line(1).contains("saveError"));
  EXPECT_NE(r.err.find("a directory stands in its place"), std::string::npos) << r.err;
}

// Scene files that read but could not be played to the end are refused before the stage starts,
// with exit 3 and the member and the rule.
TEST_F(DriverTest, UnplayableSceneFilesAreRefusedNamingMemberAndRule) {
  // Each case patches the shipped scene, so the patched member is the only difference from a scene
  // that is accepted.
  const json shipped = json::parse(Slurp(std::string(TL_SOURCE_DIR) + "/data/scenes/Main.json"));
  // Each row is valid by itself, so only their number, 10000 against a limit of 200, can be
  // refused.
  json manyRows = json::array();
  for (int i = 0; i < 10000; ++i) manyRows.push_back("1,1,1,1,1");
  struct Case {
    std::string mode;
    json patch;
    const char* expect;
  } cases[] = {
      {"warrior", {{"StageManager", {{"WARRIOR_PARAMS", json::array()}}}},
       "StageManager.WARRIOR_PARAMS: must hold at least one fighter"},
      {"warrior", {{"StageManager", {{"WARRIOR_STAGE_DATA", json::array()}}}},
       "StageManager.WARRIOR_STAGE_DATA: must hold at least one stage"},
      {"gunner", {{"StageManager", {{"GUNNER_ENEMY_PARAMS", json::array()}}}},
       "StageManager.GUNNER_ENEMY_PARAMS: must hold at least one enemy"},
      {"warrior",
       {{"StageManager",
         {{"WARRIOR_STAGE_DATA", json::parse(R"([{"stageName":"x","LvInRowData":["1,1,1,1,1","a,b"]}])")}}}},
       "StageManager.WARRIOR_STAGE_DATA[0].LvInRowData[1]: must be enemy levels"},
      {"warrior",
       {{"StageManager",
         {{"WARRIOR_STAGE_DATA", json::parse(R"([{"stageName":"x","LvInRowData":["1,,1"]}])")}}}},
       "StageManager.WARRIOR_STAGE_DATA[0].LvInRowData[0]: must be enemy levels"},
      {"warrior",
       {{"StageManager",
         {{"WARRIOR_STAGE_DATA", json::parse(R"([{"stageName":"x","LvInRowData":["1,11,1,1,1"]}])")}}}},
       "level 11 is outside the enemy levels 1 ... 10"},
      {"warrior",
       {{"StageManager",
         {{"WARRIOR_STAGE_DATA", json::parse(R"([{"stageName":"x","LvInRowData":["0"]}])")}}}},
       "level 0 is outside"},
      {"warrior", {{"StageManager", {{"WARRIOR_STAGE_DATA", {{{"stageName", "x"}, {"LvInRowData", manyRows}}}}}}},
       "StageManager.WARRIOR_STAGE_DATA[0].LvInRowData: holds 10000 rows, more than the 200"},
      {"warrior", {{"ActorManager", {{"initPlayerCount", 100}}}},
       "ActorManager.initPlayerCount: count 100 is outside 0 ... 15"},
      {"warrior", {{"ActorManager", {{"initPlayerCount", -5}}}}, "ActorManager.initPlayerCount"},
      {"warrior", {{"StageManager", {{"WARRIOR_MOVE_SPEED", 0}}}},
       "StageManager.WARRIOR_MOVE_SPEED: speed 0 is outside the working range"},
      {"gunner", {{"StageManager", {{"GUNNER_MOVE_SPEED", -2}}}}, "StageManager.GUNNER_MOVE_SPEED"},
      {"gunner", {{"StageManager", {{"GUNNER_MOVE_SPEED_ATTACKING", 0}}}},
       "StageManager.GUNNER_MOVE_SPEED_ATTACKING"},
      {"gunner", {{"StageManager", {{"SHOT_MOVE_SPEED", 1000}}}}, "StageManager.SHOT_MOVE_SPEED"},
      {"warrior", {{"StageManager", {{"restartDuration", 1e9}}}}, "StageManager.restartDuration"},
  };
  for (const auto& c : cases) {
    json doc = shipped;
    // A merge patch goes into objects member by member but replaces arrays whole, so an empty
    // array really empties the table and the other members keep their shipped values.
    doc.merge_patch(c.patch);
    dir.Write("scene.json", doc.dump());
    Session r = Drive("state\n", "--mode " + c.mode + " --scene '" + dir.File("scene.json") + "'");
    EXPECT_EQ(r.exitCode, 3) << c.patch.dump().substr(0, 200) << "\n" << r.err;
    // No output at all means the refusal came before the script's first command was answered.
    EXPECT_TRUE(r.lines.empty()) << c.expect;
    EXPECT_NE(r.err.find("scene.json: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.expect), std::string::npos) << c.expect << "\n" << r.err;
  }
  // The other mode's tables are not read in this mode and need not be complete.
  json doc = shipped;
  // No --mode is passed below, so this also relies on the default mode not being gunner.
  doc["StageManager"]["GUNNER_PARAMS"] = json::array();
  dir.Write("scene.json", doc.dump());
  EXPECT_EQ(Drive("state\n", "--scene '" + dir.File("scene.json") + "'").exitCode, 0);
}

TEST_F(DriverTest, BadSceneFilesExitNamingFileClassAndMember) {
  struct Case {
    // Raw text, not a json value as in the test above, since broken syntax and numbers like 1e400
    // could not be held in one.
    const char* text;
    const char* expect;
  } cases[] = {
      {"{oops", "scene.json"},
      {R"({"StageManager":{"PLAYER_COST_INIT":"cheap"}})", "scene.json: StageManager.PLAYER_COST_INIT"},
      {R"({"ActorManager":{"spacing":1}})", "scene.json: ActorManager.spacing"},
      {R"({"Wizard":{}})", "scene.json: Wizard"},
      {R"({"StageManager":{"WARRIOR_PARAMS":[{"hp":"x"}]}})", "StageManager.WARRIOR_PARAMS[0].hp"},
      // Numbers beyond the double range, and nesting past the limit (checked before parsing).
      {R"({"StageManager":{"MONEY_INIT":1e400}})", "scene.json: StageManager.MONEY_INIT"},
      {R"({"StageManager":{"WARRIOR_MOVE_SPEED":-1e400}})", "StageManager.WARRIOR_MOVE_SPEED"},
      {R"({"StageManager":{"MONEY_INIT": 12 oops}})", "scene.json: StageManager.MONEY_INIT"},
  };
  // The brackets are balanced, so the depth, 100000 levels against a limit of 32, is what gets
  // reported and not a syntax error.
  std::string deep = R"({"StageManager":{"WARRIOR_PARAMS":)" + std::string(100000, '[') +
                     std::string(100000, ']') + "}}";
  dir.Write("deep.json", deep);
  Session d = Drive("state\n", "--scene '" + dir.File("deep.json") + "'");
  EXPECT_EQ(d.exitCode, 3) << d.err;
  EXPECT_NE(d.err.find("deep.json: StageManager.WARRIOR_PARAMS: nested deeper than 32 levels"),
            std::string::npos)
      << d.err;
  for (const auto& c : cases) {
    dir.Write("scene.json", c.text);
    Session r = Drive("state\n", "--scene '" + dir.File("scene.json") + "'");
    EXPECT_EQ(r.exitCode, 3) << c.text << "\n" << r.err;
    EXPECT_TRUE(r.lines.empty()) << c.text;
    EXPECT_NE(r.err.find(c.expect), std::string::npos) << c.text << "\n" << r.err;
  }
  // A bad option exits with 2, apart from the 3 for a bad scene file, so a caller can tell the two
  // by the code alone.
  Session bad = Drive("state\n", "--mode archer");
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("--mode"), std::string::npos);
}

TEST_F(DriverTest, GunnerModeFromTheCommandLine) {
  Session r = Drive("state\n", "--mode gunner");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.Line(0)["enemies"][0]["hp"], 12);  // the gunner enemy table
}

}  // namespace
