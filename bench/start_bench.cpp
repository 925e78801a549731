// The window's start as a player gets it: from just before the real `tierlane --window` command
// is started to the first frame shown on the window (its first buffer swap), target 150 ms.
// `tierlane` execs the window program `tierlane-window`; both write the timestamps of their
// start-up phases to the file TIERLANE_STARTUP_TRACE names, and TIERLANE_STARTUP_EXIT makes the
// window end right after its first frame. The median of the runs is the figure.
//
// Three starts are measured, each in a data directory of its own that has been started in once:
//   title  — a player's start (the title screen; it plays no music);
//   stage  — a script's start straight on the stage (`--replay`), whose first frame waits for
//            the stage music to load;
//   cold   — the title start with Mesa's shader cache emptied before every run (the first start
//            after installing or after a driver update).
//
//   build-bench/start_bench [RUNS]     (default 15; SDL_VIDEODRIVER=offscreen unless set)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kTargetMs = 150.0;

long long NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// One start: the phases' times in ms after the spawn, empty when the window did not draw.
std::map<std::string, double> StartOnce(const std::vector<std::string>& args,
                                        const std::vector<std::string>& extraEnv,
                                        const std::string& trace) {
  fs::remove(trace);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  envStrings.push_back("TIERLANE_STARTUP_TRACE=" + trace);
  envStrings.push_back("TIERLANE_STARTUP_EXIT=1");
  for (const std::string& e : extraEnv) envStrings.push_back(e);
  std::vector<char*> envp, argv;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = args;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const long long t0 = NowNs();
  const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    std::fprintf(stderr, "start_bench: cannot start %s\n", argv[0]);
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::map<std::string, double> marks;
  std::ifstream in(trace);
  std::string name;
  long long ns = 0;
  while (in >> name >> ns) marks.emplace(name, (ns - t0) / 1e6);
  if (!marks.count("first-swap")) {
    std::fprintf(stderr, "start_bench: `%s` ended (status %d) without drawing a frame\n",
                 args[0].c_str(), status);
    std::exit(1);
  }
  return marks;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Measure(const char* label, const std::vector<std::string>& args, bool coldShaderCache,
             int runs, const fs::path& work) {
  const std::string trace = (work / "trace").string();
  const fs::path shaderCache = work / "mesa-shader-cache";
  auto env = [&] {
    std::vector<std::string> e;
    if (coldShaderCache) {
      fs::remove_all(shaderCache);
      e.push_back("MESA_SHADER_CACHE_DIR=" + shaderCache.string());
    }
    return e;
  };
  // The data directory's first start (the first save, the help pages) is not what is measured.
  StartOnce(args, env(), trace);
  std::map<std::string, std::vector<double>> phases;
  for (int i = 0; i < runs; ++i)
    for (const auto& [name, ms] : StartOnce(args, env(), trace)) phases[name].push_back(ms);
  const std::vector<double>& first = phases["first-swap"];
  const double median = Median(first);
  std::printf("%-6s first_frame_ms %7.1f  (min %.1f, max %.1f, %d runs)  target_ms %.0f  %s\n",
              label, median, *std::min_element(first.begin(), first.end()),
              *std::max_element(first.begin(), first.end()), runs, kTargetMs,
              median <= kTargetMs ? "met" : "NOT MET");
  // Where the time goes: the median time of each phase's end, in start-up order.
  std::vector<std::pair<double, std::string>> order;
  for (const auto& [name, v] : phases) order.emplace_back(Median(v), name);
  std::sort(order.begin(), order.end());
  std::printf("       phases (median ms after the spawn):");
  for (const auto& [ms, name] : order) std::printf(" %s %.1f", name.c_str(), ms);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const std::string tierlane = std::string(TL_BINARY_DIR) + "/tierlane";
  const fs::path work = fs::temp_directory_path() / ("tierlane-start-bench-" + std::to_string(getpid()));
  fs::create_directories(work / "title");
  fs::create_directories(work / "stage");
  fs::create_directories(work / "cold");
  {
    std::ofstream script(work / "script");
    script << "quit\n";
  }
  std::string loadavg = "?";
  if (std::ifstream load("/proc/loadavg"); load) std::getline(load, loadavg);
  std::printf("start to the window's first frame through `tierlane --window` (load %s)\n",
              loadavg.c_str());
  Measure("title", {tierlane, "--window", "--data-dir", (work / "title").string()}, false, runs,
          work);
  Measure("stage",
          {tierlane, "--window", "--data-dir", (work / "stage").string(), "--replay",
           (work / "script").string()},
          false, runs, work);
  Measure("cold", {tierlane, "--window", "--data-dir", (work / "cold").string()}, true, runs,
          work);
  fs::remove_all(work);
  return 0;
}
