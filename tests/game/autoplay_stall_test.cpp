// The autoplay with the shipped data keeps making progress: 200 runs in each mode with three
// seeds, and never 30 lost runs in a row. The six sessions run at once, each in its own data
// directory.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TempDataDir.h"

namespace {

constexpr int kRuns = 200;
constexpr int kStall = 30;  // lost runs in a row that count as a stall

struct Session {
  std::string mode;
  int seed;
  std::string dir;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(AutoplayStallTest, NeverThirtyLostRunsInARowInEitherModeWithThreeSeeds) {
  tl::test::TempDataDir root{false};
  std::vector<Session> sessions;
  std::string cmd = "cd '" + root.Path() + "' && (";
  for (std::string mode : {"warrior", "gunner"}) {
    for (int seed : {1, 2, 3}) {
      Session s{mode, seed, mode + std::to_string(seed)};
      cmd += " mkdir " + s.dir + " && " + std::string(TL_BINARY_DIR) +
             "/tierlane --headless --data-dir " + s.dir + " --seed " + std::to_string(seed) +
             " --mode " + mode + " --autoplay " + std::to_string(kRuns) + " >" + s.dir +
             ".out 2>" + s.dir + ".err; echo $? >" + s.dir + ".rc &";
      sessions.push_back(s);
    }
  }
  cmd += " wait)";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  const std::regex line(R"(run (\d+): stage (\d+), (warrior|gunner), (won |lost) after .*)");
  for (const Session& s : sessions) {
    SCOPED_TRACE(s.mode + ", seed " + std::to_string(s.seed));
    EXPECT_EQ(Slurp(root.File(s.dir + ".rc")), "0\n") << Slurp(root.File(s.dir + ".err"));
    std::istringstream out(Slurp(root.File(s.dir + ".out")));
    int runs = 0, lostInARow = 0, worst = 0, worstAt = 0, stage = 1;
    for (std::string l; std::getline(out, l);) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(l, m, line)) << l;
      ++runs;
      EXPECT_EQ(m[3], s.mode);
      EXPECT_EQ(std::stoi(m[2]), stage) << l;
      if (m[4] == "won ") {
        ++stage;
        lostInARow = 0;
      } else if (++lostInARow > worst) {
        worst = lostInARow;
        worstAt = stage;
      }
    }
    EXPECT_EQ(runs, kRuns);
    EXPECT_LT(worst, kStall) << "the autoplay lost " << worst << " runs in a row at stage "
                             << worstAt;
  }
}

}  // namespace
