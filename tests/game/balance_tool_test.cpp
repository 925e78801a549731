// `tierlane balance` as a designer runs it: the built program on a small scene file, its CSV and
// SVG read back, and bad input refused before anything is written.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "TempDataDir.h"

namespace {

using nlohmann::json;

struct Result {
  int exitCode = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream ss(line);
  for (std::string c; std::getline(ss, c, ',');) cells.push_back(c);
  if (!line.empty() && line.back() == ',') cells.push_back("");
  return cells;
}

class BalanceToolTest : public ::testing::Test {
 protected:
  tl::test::TempDataDir dir{false};

  // The shipped scene with two warrior stages: a row of the weakest enemies, then three rows of
  // the strongest, which a player coming from the first stage cannot pass.
  std::string TinyScene() {
    auto doc = json::parse(Slurp(std::string(TL_SOURCE_DIR) + "/data/scenes/Main.json"));
    doc["StageManager"]["WARRIOR_STAGE_DATA"] = json::parse(R"([
        {"stageName": "easy", "LvInRowData": ["1,1,1,1,1"]},
        {"stageName": "impossible", "LvInRowData": ["10,10,10,10,10", "10,10,10,10,10",
                                                     "10,10,10,10,10"]}])");
    dir.Write("tiny.json", doc.dump());
    return dir.File("tiny.json");
  }

  // `env`: variable settings put before the command.
  Result Balance(const std::string& args, const std::string& env = "") {
    std::string out = dir.File("stdout.txt"), err = dir.File("stderr.txt");
    std::string cmd = env + " " + std::string(TL_BINARY_DIR) + "/tierlane balance " + args +
                      " >'" + out + "' 2>'" + err + "'";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
  }
};

TEST_F(BalanceToolTest, TinySceneNamesTheWallAndWritesCsvAndSvg) {
  std::string scene = TinyScene();
  Result r = Balance("--scene '" + scene + "' --mode warrior --tries 3 --seed 5 --workers 2 --out '" +
                     dir.File("report") + "'");
  ASSERT_EQ(r.exitCode, 0) << r.err;

  // CSV: a header and one line per stage and strategy, every line as wide as the header.
  std::istringstream csv(Slurp(dir.File("report/balance.csv")));
  std::string line;
  ASSERT_TRUE(std::getline(csv, line));
  auto head = SplitCsv(line);
  auto col = [&](const char* name) {
    return static_cast<std::size_t>(std::find(head.begin(), head.end(), name) - head.begin());
  };
  for (const char* name : {"mode", "stage", "strategy", "first_win", "win_rate", "coins_in",
                           "coins_out", "price", "top_tier", "seconds", "verdict"})
    ASSERT_LT(col(name), head.size()) << name;
  std::vector<std::vector<std::string>> rows;
  while (std::getline(csv, line)) {
    rows.push_back(SplitCsv(line));
    ASSERT_EQ(rows.back().size(), head.size()) << line;
  }
  ASSERT_EQ(rows.size(), 6u);  // 2 stages x 3 strategies
  for (const auto& row : rows) {
    EXPECT_EQ(row[col("mode")], "warrior");
    if (row[col("stage")] == "1") {
      EXPECT_EQ(row[col("first_win")], "1") << row[col("strategy")];
      EXPECT_EQ(row[col("coins_in")], "20");  // a new player's money
      EXPECT_NE(row[col("verdict")], "wall");
    } else {
      ASSERT_EQ(row[col("stage")], "2");
      EXPECT_EQ(row[col("first_win")], "") << row[col("strategy")];
      EXPECT_EQ(row[col("win_rate")], "0.000");
      EXPECT_EQ(row[col("verdict")], "wall");
      EXPECT_GT(std::stod(row[col("seconds")]), 0.0);
    }
  }
  // The text table names the wall too, on the line of stage 2.
  bool wallLine = false;
  std::istringstream text(r.out);
  while (std::getline(text, line))
    if (line.rfind("    2", 0) == 0 && line.find("wall") != std::string::npos) wallLine = true;
  EXPECT_TRUE(wallLine) << r.out;
  EXPECT_EQ(Slurp(dir.File("report/balance.txt")), r.out);

  // SVG: well-formed, the SVG namespace, a line per strategy for each chart, points inside.
  pugi::xml_document svg;
  auto parsed = svg.load_file(dir.File("report/balance.svg").c_str());
  ASSERT_TRUE(parsed) << parsed.description();
  pugi::xml_node root = svg.child("svg");
  ASSERT_TRUE(root);
  EXPECT_STREQ(root.attribute("xmlns").value(), "http://www.w3.org/2000/svg");
  double width = root.attribute("width").as_double(), height = root.attribute("height").as_double();
  int lines = 0;
  for (pugi::xml_node p : root.children("polyline")) {
    ++lines;
    std::istringstream pts(p.attribute("points").value());
    for (std::string xy; pts >> xy;) {
      double x = std::stod(xy.substr(0, xy.find(','))), y = std::stod(xy.substr(xy.find(',') + 1));
      EXPECT_TRUE(x >= 0 && x <= width && y >= 0 && y <= height) << xy;
    }
  }
  EXPECT_EQ(lines, 7);  // win rate and coins of three strategies, and the price
  bool wallBand = false;
  for (pugi::xml_node rect : root.children("rect"))
    if (std::string(rect.attribute("class").value()) == "wall") wallBand = true;
  EXPECT_TRUE(wallBand);
}

// A worker that dies is replaced and its job given once more: dying once changes nothing in the
// report; dying every time on stage 2 reports that stage as failed, keeps stage 1's figures and
// ends with exit 1.
TEST_F(BalanceToolTest, ADeadWorkerIsRetriedOnceThenItsStageReportedAsFailed) {
  std::string scene = TinyScene();
  std::string args = "--scene '" + scene + "' --mode warrior --tries 3 --seed 5 --workers 2 --out '";
  Result clean = Balance(args + dir.File("clean") + "'");
  ASSERT_EQ(clean.exitCode, 0) << clean.err;

  Result once = Balance(args + dir.File("once") + "'",
                        "TIERLANE_BALANCE_CRASH='2:" + dir.File("crashed") + "'");
  EXPECT_EQ(once.exitCode, 0) << once.err;
  EXPECT_TRUE(dir.Has("crashed"));  // it did die once
  EXPECT_NE(once.err.find("killed by signal 9; trying once more"), std::string::npos) << once.err;
  EXPECT_EQ(Slurp(dir.File("once/balance.csv")), Slurp(dir.File("clean/balance.csv")));

  Result always = Balance(args + dir.File("always") + "'", "TIERLANE_BALANCE_CRASH=2");
  EXPECT_EQ(always.exitCode, 1) << always.err;
  EXPECT_NE(always.err.find("failed again at warrior stage 2"), std::string::npos) << always.err;
  EXPECT_NE(always.err.find("results are missing"), std::string::npos) << always.err;
  std::istringstream csv(Slurp(dir.File("always/balance.csv")));
  std::string line;
  std::getline(csv, line);
  int stageOne = 0, failedStageTwo = 0;
  while (std::getline(csv, line)) {
    auto cells = SplitCsv(line);
    if (cells[1] == "1" && cells[3] == "1") ++stageOne;
    if (cells[1] == "2" && cells[3] == "" && cells[4] == "" && cells.back() == "failed")
      ++failedStageTwo;
  }
  EXPECT_EQ(stageOne, 3);  // every strategy's stage 1 as without the crash
  EXPECT_EQ(failedStageTwo, 3);
  EXPECT_NE(always.out.find("failed"), std::string::npos) << always.out;
}

// Gunner enemies never hit, so only their hit points tell the lanes apart: after a lost try the
// fighters go into the one lane a tier-1 gunner can clear (the others hold enemies no fighter
// of this stage can stop), and every strategy wins at its first or second try.
TEST_F(BalanceToolTest, GunnersStackIntoTheLaneWithTheWeakestEnemiesAfterALoss) {
  auto doc = json::parse(Slurp(std::string(TL_SOURCE_DIR) + "/data/scenes/Main.json"));
  doc["StageManager"]["MONEY_INIT"] = 0;  // nothing to buy: the grid is the three first fighters
  doc["ActorManager"]["initPlayerCount"] = 3;
  doc["StageManager"]["GUNNER_STAGE_DATA"] =
      json::parse(R"([{"stageName": "one way", "LvInRowData": ["10,10,1,10,10"]}])");
  dir.Write("lane.json", doc.dump());
  int secondTries = 0;
  for (int seed : {1, 2, 3, 4}) {
    std::string out = dir.File("lane" + std::to_string(seed));
    Result r = Balance("--scene '" + dir.File("lane.json") + "' --mode gunner --tries 5 --seed " +
                       std::to_string(seed) + " --workers 2 --out '" + out + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream csv(Slurp(out + "/balance.csv"));
    std::string line;
    std::getline(csv, line);
    while (std::getline(csv, line)) {
      auto cells = SplitCsv(line);
      EXPECT_TRUE(cells[3] == "1" || cells[3] == "2") << "seed " << seed << ": " << line;
      secondTries += cells[3] == "2";
    }
  }
  EXPECT_GT(secondTries, 0) << "no first try was lost: the stacking was not needed";
}

TEST_F(BalanceToolTest, BadInputIsRefusedAndWritesNothing) {
  std::string scene = TinyScene();
  dir.Write("broken.json", R"({"StageManager":{"PLAYER_COST_INIT":"cheap"}})");
  struct Case {
    std::string args;
    int code;
    const char* says;
  } cases[] = {
      {"--scene '" + scene + "' --mode warrior --stages 1-5", 2, "outside the tables"},
      {"--scene '" + scene + "' --stages 3-2", 2, "backwards"},
      {"--scene '" + scene + "' --tries 0", 2, "--tries"},
      {"--scene '" + scene + "' --mode wizard", 2, "--mode"},
      {"--scene '" + dir.File("broken.json") + "'", 3, "PLAYER_COST_INIT"},
      {"--scene '" + dir.File("missing.json") + "'", 3, "missing.json"},
      {"--scene '" + scene + "' --frobnicate", 2, "unknown option"},
  };
  for (const auto& c : cases) {
    Result r = Balance(c.args + " --out '" + dir.File("report") + "'");
    EXPECT_EQ(r.exitCode, c.code) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_FALSE(dir.Has("report")) << c.args;
  }
}

}  // namespace
