// The headless driver as a user runs it: the built program, a script, its answers and the save
// file it leaves in the data directory.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "TempDataDir.h"

namespace {

using nlohmann::json;

struct Session {
  int exitCode = -1;
  std::vector<std::string> lines;
  std::string err;
  json Line(std::size_t i) const { return json::parse(lines.at(i)); }
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class DriverTest : public ::testing::Test {
 protected:
  tl::test::TempDataDir dir{false};

  Session Drive(const std::string& script, const std::string& extra = "") {
    dir.Write("script.txt", script);
    std::string out = dir.File("out.txt"), err = dir.File("err.txt");
    std::string cmd = std::string(TL_BINARY_DIR) + "/tierlane --headless --data-dir '" +
                      dir.Path() + "' --seed 3 " + extra + " --script '" +
                      dir.File("script.txt") + "' >'" + out + "' 2>'" + err + "'";
    int status = std::system(cmd.c_str());
    Session r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(Slurp(out));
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
  EXPECT_EQ(second["coins"], 5);
  EXPECT_EQ(second["texts"]["coin"], "5");
  EXPECT_EQ(second["texts"]["price"], "18");
  EXPECT_EQ(second["purchases"], 1);
  ASSERT_EQ(second["grid"].size(), 2u);
  EXPECT_EQ(r.Line(3), json({{"ok", false}}));  // 5 < 18
  EXPECT_EQ(r.Line(4)["coins"], 5);

  // A second session on the same data: merge the two, then drag the result to a free cell.
  int a = second["grid"][0]["cell"], b = second["grid"][1]["cell"];
  int free = 0;
  while (free == a || free == b) ++free;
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
  EXPECT_EQ(merged["grid"][0]["label"], "2");
  EXPECT_EQ(s.Line(3)["grid"][0]["cell"], free);
  json edge = s.Line(5)["grid"][0];  // beyond the grid at x 9, z 0.5: the edge cell 4
  EXPECT_EQ(edge["cell"], 4);
  EXPECT_EQ(edge["x"], 2.0);
  EXPECT_EQ(edge["z"], 0.0);
  std::string saved = dir.Read("Main_Data.pomelo");
  EXPECT_NE(saved.find(R"({\"infos\":[{\"posIndex\":4,\"tier\":1}]})"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"({"tag":"COIN_NUM","data":"{\"target\":[5.0]}"})"), std::string::npos);
  EXPECT_NE(saved.find(R"({"tag":"PURCHASE_NUM","data":"{\"target\":[1.0]}"})"), std::string::npos);
}

TEST_F(DriverTest, BadCommandsAnswerAndTheDriverGoesOn) {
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
  EXPECT_NEAR(r.Line(10)["time"].get<double>(), 7.0 / 60.0, 1e-6);  // the first frame and six
  EXPECT_EQ(r.Line(11), json({{"ok", true}}));
  EXPECT_EQ(r.Line(12)["ok"], true);
  EXPECT_EQ(r.Line(13), json({{"ok", true}}));
  EXPECT_EQ(r.Line(14), json({{"ok", false}, {"error", "timeout"}}));
  EXPECT_EQ(r.Line(15)["phase"], "running");
  EXPECT_EQ(r.Line(15)["panels"]["start"], false);
}

TEST_F(DriverTest, DamagedSavedGridStillStarts) {
  dir.Write("Main_Data.pomelo",
            R"({"target":[{"tag":"PLAYER_INFO","data":"{\"target\":[{\"infos\":[{\"posIndex\":20,\"tier\":0},{\"posIndex\":3,\"tier\":0},{\"posIndex\":3,\"tier\":1},{\"posIndex\":4,\"tier\":77}]}]}"}]})");
  Session r = Drive("state\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json s = r.Line(0);
  ASSERT_EQ(s["grid"].size(), 1u);
  EXPECT_EQ(s["grid"][0]["cell"], 3);
  EXPECT_NE(r.err.find("WARNING: Saved fighter 0 (posIndex 20, tier 0) skipped"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("posIndex 4, tier 77"), std::string::npos);
}

TEST_F(DriverTest, RowThatIsNoIntegerLogsAndKeepsRunning) {
  auto doc = json::parse(Slurp(std::string(TL_SOURCE_DIR) + "/data/scenes/Main.json"));
  doc["StageManager"]["WARRIOR_STAGE_DATA"] =
      json::parse(R"([{"stageName":"x","LvInRowData":["1,1,1,1,1","2,x"]}])");
  dir.Write("scene.json", doc.dump());
  Session r = Drive("state\nbuy\nstate\n", "--scene '" + dir.File("scene.json") + "'");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 3u);
  EXPECT_NE(r.err.find("ERROR:"), std::string::npos) << r.err;
  EXPECT_EQ(r.Line(0)["enemies"].size(), 5u);
  EXPECT_EQ(r.Line(0)["chests"].size(), 0u);
  EXPECT_EQ(r.Line(1)["ok"], true);
}

TEST_F(DriverTest, BadSceneFilesExitNamingFileClassAndMember) {
  struct Case {
    const char* text;
    const char* expect;
  } cases[] = {
      {"{oops", "scene.json"},
      {R"({"StageManager":{"PLAYER_COST_INIT":"cheap"}})", "scene.json: StageManager.PLAYER_COST_INIT"},
      {R"({"ActorManager":{"spacing":1}})", "scene.json: ActorManager.spacing"},
      {R"({"Wizard":{}})", "scene.json: Wizard"},
      {R"({"StageManager":{"WARRIOR_PARAMS":[{"hp":"x"}]}})", "StageManager.WARRIOR_PARAMS[0].hp"},
  };
  for (const auto& c : cases) {
    dir.Write("scene.json", c.text);
    Session r = Drive("state\n", "--scene '" + dir.File("scene.json") + "'");
    EXPECT_NE(r.exitCode, 0) << c.text;
    EXPECT_TRUE(r.lines.empty()) << c.text;
    EXPECT_NE(r.err.find(c.expect), std::string::npos) << c.text << "\n" << r.err;
  }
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
