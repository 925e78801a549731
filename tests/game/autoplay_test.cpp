// The built program plays by itself (--autoplay), and a driver script wins stage 1, presses
// next and finds stage 2 with the grid from before the run.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TempDataDir.h"

namespace {

using nlohmann::json;

struct Output {
  int exitCode = -1;
  std::vector<std::string> lines;
  std::string err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class AutoplayTest : public ::testing::Test {
 protected:
  // False leaves this process's DataPath alone; the child program gets the directory through
  // --data-dir.
  tl::test::TempDataDir dir{false};

  // Goes through the shell and reads both output streams back from files in the test directory,
  // which each call overwrites. The arguments are pasted in as they are, so paths inside them need
  // their own quotes.
  Output Run(const std::string& args) {
    std::string out = dir.File("out.txt"), err = dir.File("err.txt");
    std::string cmd = std::string(TL_BINARY_DIR) + "/tierlane --headless --data-dir '" +
                      dir.Path() + "' " + args + " >'" + out + "' 2>'" + err + "'";
    int status = std::system(cmd.c_str());
    Output r;
    // std::system returns a wait status, not the exit code itself; -1 stands for a command that
    // did not exit normally.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(Slurp(out));
    for (std::string l; std::getline(lines, l);) r.lines.push_back(l);
    r.err = Slurp(err);
    return r;
  }
};

TEST_F(AutoplayTest, PlaysRunsInBothModesAndReportsEach) {
  // The outcome group keeps the padding space of "won ", so comparisons with it must include that
  // space.
  const std::regex line(
      R"(run (\d+): stage (\d+), (warrior|gunner), (won |lost) after \d+\.\d s; coins \d+; fighters( \d+x tier \d+)+)");
  for (std::string mode : {"warrior", "gunner"}) {
    // Both modes share one directory, so the save is removed to let the second mode begin at stage
    // 1 again. On the first pass there is nothing to remove, and the result is ignored.
    std::remove(dir.File("Main_Data.pomelo").c_str());
    Output r = Run("--seed 7 --mode " + mode + " --autoplay 6");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 6u) << r.err;
    EXPECT_EQ(r.err, "");  // no warnings or errors, and the information lines stay quiet
    int expectedStage = 1;
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(r.lines[i], m, line)) << r.lines[i];
      EXPECT_EQ(std::stoi(m[1]), static_cast<int>(i) + 1);
      EXPECT_EQ(m[3], mode);
      // A win moves on to the next stage, a loss retries the same one.
      EXPECT_EQ(std::stoi(m[2]), expectedStage) << r.lines[i];
      // Won, lost, won would expect stages 1, 2, 2 and leave 3 here.
      if (m[4] == "won ") ++expectedStage;
    }
    // Starting from 1, a value above 2 needs at least two wins in the six runs.
    EXPECT_GT(expectedStage, 2) << "the first stages are meant to be won";
  }
}

TEST_F(AutoplayTest, ScriptWinsStageOnePressesNextAndFindsStageTwoWithTheSameGrid) {
  // Answers are read by command position: 1 and 5 are the two state reports, 3 is the wait for the
  // result and 4 is next.
  dir.Write("script.txt", "buy\nstate\nstart\nuntil result 60\nnext\nstate\nquit\n");
  Output r = Run("--seed 3 --script '" + dir.File("script.txt") + "'");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 7u) << r.err;  // one answer per command
  json before = json::parse(r.lines[1]);
  json after = json::parse(r.lines[5]);
  EXPECT_TRUE(json::parse(r.lines[3])["ok"].get<bool>());  // the result panel came
  EXPECT_TRUE(json::parse(r.lines[4])["ok"].get<bool>());  // next reloaded the scene
  EXPECT_EQ(before["stage"], 1);
  EXPECT_EQ(after["stage"], 2);
  EXPECT_EQ(after["texts"]["stage"], "Stage2");
  EXPECT_EQ(after["phase"], "preparing");
  // Stops the test on a size mismatch, because the loop indexes both grids by the first one's
  // length.
  ASSERT_EQ(after["grid"].size(), before["grid"].size());
  for (std::size_t i = 0; i < before["grid"].size(); ++i) {
    EXPECT_EQ(after["grid"][i]["cell"], before["grid"][i]["cell"]);
    EXPECT_EQ(after["grid"][i]["tier"], before["grid"][i]["tier"]);
    EXPECT_EQ(after["grid"][i]["hp"], before["grid"][i]["hp"]);
  }
  EXPECT_EQ(after["enemies"].size(), 10u);  // stage 2's layout: two rows
  for (const auto& g : after["groups"]) {
    EXPECT_FALSE(g["active"].get<bool>());
    EXPECT_EQ(g["fighters"], 0);
  }
}

TEST_F(AutoplayTest, RefusesABadRunCount) {
  Output r = Run("--autoplay many");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--autoplay needs a number of runs"), std::string::npos);
}

}  // namespace
