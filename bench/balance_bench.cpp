// The balance report's speed: stages simulated per second on one core for each mode (one worker
// process), and the whole shipped range of both modes at 20 tries on 4 workers, whose target is
// under 30 s. A simulated stage is one run played: the strategy's buying and merging through the
// pointer, the start button, the run to the judgement. Runs the built `tierlane balance`.
//
//   build-bench/balance_bench [TRIES]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Figures {
  double seconds = 0;
  long runs = 0;    // tries in the report
  long played = 0;  // of them played to the judgement (the others could only repeat a run)
};

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream ss(line);
  for (std::string c; std::getline(ss, c, ',');) cells.push_back(c);
  if (!line.empty() && line.back() == ',') cells.push_back("");
  return cells;
}

// Runs the report and counts its runs from the CSV: the tries from each entry save, plus the
// tries of the player going on (up to the first win, or all of them when none won).
Figures Report(const std::string& args, int tries) {
  std::string out = std::filesystem::temp_directory_path().string() + "/tierlane-balance-bench-" +
                    std::to_string(::getpid());
  std::string cmd = std::string(TL_BINARY_DIR) + "/tierlane balance " + args + " --tries " +
                    std::to_string(tries) + " --out '" + out + "' >/dev/null 2>'" + out + ".err'";
  auto start = std::chrono::steady_clock::now();
  int status = std::system(cmd.c_str());
  Figures f;
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "balance_bench: `%s` failed\n", cmd.c_str());
    std::exit(1);
  }
  std::ifstream csv(out + "/balance.csv");
  std::string line;
  std::getline(csv, line);
  auto head = Cells(line);
  auto col = [&](const char* n) {
    for (std::size_t i = 0; i < head.size(); ++i)
      if (head[i] == n) return i;
    return head.size();
  };
  std::size_t runs = col("runs"), first = col("first_win");
  while (std::getline(csv, line)) {
    auto c = Cells(line);
    f.runs += std::stol(c[runs]) + (c[first].empty() ? tries : std::stol(c[first]));
  }
  std::ifstream err(out + ".err");
  for (std::string l; std::getline(err, l);)
    if (auto at = l.find(" runs played"); at != std::string::npos)
      f.played = std::stol(l.substr(l.rfind(' ', at - 1) + 1));
  std::filesystem::remove_all(out);
  std::filesystem::remove(out + ".err");
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int tries = argc > 1 ? std::atoi(argv[1]) : 20;
  if (tries < 1) tries = 20;
  for (const char* mode : {"warrior", "gunner"}) {
    Figures f = Report(std::string("--mode ") + mode + " --workers 1", tries);
    std::printf("%-8s 1 core : %6ld stages played in %6.2f s = %6.1f stages/s per core "
                "(%ld tries in the report)\n",
                mode, f.played, f.seconds, f.played / f.seconds, f.runs);
  }
  Figures all = Report("--mode both --workers 4", tries);
  std::printf("both     4 cores: %6ld stages played in %6.2f s (target: under 30 s; %ld tries in the report)\n",
              all.played, all.seconds, all.runs);
  return 0;
}
