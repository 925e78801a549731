/*
 * Runs the balance command: it checks the options, starts copies of this program as workers,
 * passes them jobs over pipes and gathers the answers into a Report that is written as three
 * files. Work waits in two queues. A chain job's answer carries the save for the next stage, so
 * one player's chain jobs run one after another, while the tries from a known save can spread over
 * the idle workers. This side is a single thread around poll, and the signal handler shares
 * nothing with it but one flag. Pool owns the processes, their pipes and the scratch directory,
 * and must be stopped for them to go away.
 */
#include "BalanceTool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BalancePlay.h"
#include "BalanceReport.h"
#include "DriverCommon.h"
#include "platform/storage/FileIO.h"
#include "platform/storage/JsonUtility.h"
#include "scene/MainScene.h"
#include "scene/SceneData.h"

namespace tl::balance {
namespace {

namespace fs = std::filesystem;

const char* kUsage =
    "usage: tierlane balance [--scene FILE] [--mode warrior|gunner|both] [--stages A-B] "
    "[--tries N] [--seed N] [--out DIR] [--cap TIER] [--workers N]";

// This type and SceneError only select the exit code and message in Main. Both derive from
// std::runtime_error, so they have to be caught before std::exception.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct SceneError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  std::string scene;
  std::vector<GameMode> modes{GameMode::Warrior, GameMode::Gunner};
  int from = 0, to = 0;  // 0: every layout of the table
  int tries = 20;
  int seed = 1;
  std::string out = "balance-report";
  int cap = 4;
  int workers = 0;  // 0: one per core
};

// The range is checked in long long before the value is narrowed, so a number too large for int is
// refused instead of wrapping.
int Number(const std::string& option, const std::string& v, long long lo, long long hi) {
  long long n = 0;
  if (!driver::ParseInt(v, n) || n < lo || n > hi)
    throw InputError(option + " needs a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not " + v);
  return static_cast<int>(n);
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` on to the value, so the loop's own step then passes it. `a` still refers to the
    // option's name, which the messages need.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw InputError(a + " needs a value");
      return args[++i];
    };
    if (a == "--scene") {
      o.scene = value();
    } else if (a == "--mode") {
      const std::string& m = value();
      if (m == "warrior") o.modes = {GameMode::Warrior};
      else if (m == "gunner") o.modes = {GameMode::Gunner};
      else if (m == "both") o.modes = {GameMode::Warrior, GameMode::Gunner};
      else throw InputError("--mode must be warrior, gunner or both, not " + m);
    } else if (a == "--stages") {
      const std::string& v = value();
      // "3-7" gives 3 and 7; a single "5" stands for both ends.
      auto dash = v.find('-');
      std::string lo = dash == std::string::npos ? v : v.substr(0, dash);
      std::string hi = dash == std::string::npos ? v : v.substr(dash + 1);
      o.from = Number("--stages", lo, 1, INT32_MAX);
      o.to = Number("--stages", hi, 1, INT32_MAX);
      if (o.from > o.to) throw InputError("--stages " + v + " runs backwards");
    } else if (a == "--tries") {
      // The upper limit matches the gap of 1000 that SeedFor leaves between its seeds, as a worker
      // adds the number of the try to the seed.
      o.tries = Number(a, value(), 1, 1000);
    } else if (a == "--seed") {
      o.seed = Number(a, value(), INT32_MIN, INT32_MAX);
    } else if (a == "--out") {
      o.out = value();
      if (o.out.empty()) throw InputError("--out needs a directory");
    } else if (a == "--cap") {
      o.cap = Number(a, value(), 1, MainScene::kFighterTiers - 1);
    } else if (a == "--workers") {
      o.workers = Number(a, value(), 1, 256);
    } else {
      throw InputError("unknown option " + a);
    }
  }
  return o;
}

// The output directory must be writable or creatable; nothing is created before the end.
void CheckOut(const std::string& dir) {
  std::error_code ec;
  fs::path p(dir);
  if (fs::exists(p, ec)) {
    if (!fs::is_directory(p, ec)) throw InputError("--out " + dir + " is not a directory");
    // Creating files in a directory takes the right to search it as well as to write it.
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
      throw InputError("--out " + dir + " cannot be written");
    return;
  }
  // Climbs to the nearest ancestor that exists, since the missing levels are created at the end.
  // For a/b/c with only a present, a is tested. The absolute path makes sure the climb meets the
  // root.
  fs::path parent = fs::absolute(p, ec).parent_path();
  while (!parent.empty() && !fs::exists(parent, ec)) parent = parent.parent_path();
  if (parent.empty() || !fs::is_directory(parent, ec) ||
      ::access(parent.c_str(), W_OK | X_OK) != 0)
    throw InputError("--out " + dir + " cannot be created");
}

// The handler does no more than set this flag, as little else is allowed in a signal handler; the
// loops in Run look at it after each wait.
volatile sig_atomic_t gInterrupted = 0;
void OnInterrupt(int) { gInterrupted = 1; }

// A scratch directory for the workers' data directories, in memory when the system has one.
std::string ScratchRoot() {
  std::vector<std::string> bases;
  if (::access("/dev/shm", W_OK | X_OK) == 0) bases.push_back("/dev/shm");
  if (const char* t = std::getenv("TMPDIR"); t && *t) bases.push_back(t);
  bases.push_back("/tmp");
  for (const auto& b : bases) {
    std::string templ = b + "/tierlane-balance-XXXXXX";
    // mkdtemp writes the name it chose over the X's, so it needs a writable buffer with its own
    // terminator.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) return buf.data();
  }
  throw std::runtime_error(std::string("cannot create a scratch directory: ") + std::strerror(errno));
}

struct Task {
  Json job;
  GameMode mode = GameMode::Warrior;
  Strategy strategy = Strategy::Greedy;
  int stage = 0;
  int units = 1;  // runs counted by the progress bar
  int attempt = 0;  // 1: given again after its worker failed
};

// One worker slot, which outlives the processes started in it. `in` and `out` are named from the
// worker's side: this program writes to `in` and reads from `out`. -1 means closed, and `buf`
// keeps the start of a line whose end has not arrived.
struct Proc {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string buf;
  bool busy = false;
  Task task;
  std::string dir;  // its data directory
};

// What came back from a worker: an answer line, or the end of the worker (`died`, with how it
// ended) while it had a job.
struct Event {
  // Points into the pool's vector, which stays put because it does not grow after the constructor.
  Proc* proc;
  std::string line;
  bool died = false;
};

// Each worker holds at most one job. Send sets `busy`, and Receive listens only to busy workers.
// An answer does not clear the flag: the caller must do that before the slot can take another job,
// while a restart clears it by itself.
class Pool {
 public:
  Pool(int n, const std::string& scene, const std::string& root) : scene_(scene), root_(root) {
    char exe[PATH_MAX];
    ssize_t len = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len <= 0) throw std::runtime_error("cannot find the program's own file");
    // readlink does not terminate the string, hence the one byte kept free above.
    exe[len] = '\0';
    exe_ = exe;
    for (int i = 0; i < n; ++i) {
      procs_.emplace_back();
      procs_.back().dir = root + "/w" + std::to_string(i);
      Spawn(procs_.back());
    }
  }
  ~Pool() { Stop(); }

  std::vector<Proc>& procs() { return procs_; }

  // Hands a job to an idle worker; false when the worker has gone (it is started again, and the
  // job is not taken).
  bool Send(Proc& p, Task task) {
    std::string line = task.job.dump() + "\n";
    p.task = std::move(task);
    p.busy = true;
    // A write to a worker that has gone returns an error only because Run ignores SIGPIPE;
    // otherwise the signal would end this program.
    if (WriteAll(p.in, line)) return true;
    lastEnd_ = Reap(p);
    Spawn(p);
    return false;
  }

  // How the last worker that went ended ("was killed by signal 9", "exited with 1").
  const std::string& lastEnd() const { return lastEnd_; }

  // Waits up to `ms` for answers. A worker whose output ends while it has a job has died: it is
  // started again (a fresh data directory) and reported with `died`.
  std::vector<Event> Receive(int ms) {
    // `fds` and `who` are filled in step, so the same index gives the pipe and its worker.
    std::vector<pollfd> fds;
    std::vector<Proc*> who;
    for (auto& p : procs_)
      if (p.busy) {
        fds.push_back({p.out, POLLIN, 0});
        who.push_back(&p);
      }
    std::vector<Event> events;
    // With no busy worker this returns at once, without waiting for `ms`.
    if (fds.empty()) return events;
    int n = ::poll(fds.data(), fds.size(), ms);
    if (n < 0) {
      // A signal ends the wait early; the empty result lets the caller look at its interrupt flag.
      if (errno == EINTR) return events;
      throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[65536];
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      Proc& p = *who[i];
      // End of output from a busy worker means that it died. The restart leaves `task` in the
      // slot, so the caller can still read which job was lost.
      if (got <= 0) {
        lastEnd_ = Reap(p);
        Spawn(p);
        events.push_back(Event{&p, lastEnd_, true});
        continue;
      }
      p.buf.append(buf, static_cast<std::size_t>(got));
      // A read may end in the middle of a line or bring several. Whole lines become events and the
      // rest waits in `buf` for the next read.
      for (std::size_t nl; (nl = p.buf.find('\n')) != std::string::npos;) {
        events.push_back(Event{&p, p.buf.substr(0, nl)});
        p.buf.erase(0, nl + 1);
      }
    }
    return events;
  }

  // May be called twice, as Run calls it and the destructor does again: closed pipes are -1,
  // reaped workers have no pid and a removed root is empty.
  void Stop() {
    // All inputs are closed before the first wait, so the idle workers end side by side and not
    // one by one.
    for (auto& p : procs_) {
      if (p.in >= 0) ::close(p.in);
      p.in = -1;
    }
    for (auto& p : procs_) {
      if (p.pid > 0) {
        // A worker still busy is stopped; an idle one ends on the closed input.
        if (p.busy) ::kill(p.pid, SIGTERM);
        int status = 0;
        while (::waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
        }
        p.pid = -1;
      }
      if (p.out >= 0) ::close(p.out);
      p.out = -1;
    }
    std::error_code ec;
    // Comes after the waits, when no worker is left to write into the directory.
    if (!root_.empty()) fs::remove_all(root_, ec);
    root_.clear();
  }

 private:
  static bool WriteAll(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
      // A pipe may take only part of a long line, so writing goes on from `done`.
      ssize_t n = ::write(fd, s.data() + done, s.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Closes a worker's pipes and waits for it; returns how it ended.
  static std::string Reap(Proc& p) {
    if (p.in >= 0) ::close(p.in);
    if (p.out >= 0) ::close(p.out);
    p.in = p.out = -1;
    // Half a line from the old process must not be joined to the first answer of the new one.
    p.buf.clear();
    std::string how = "ended";
    if (p.pid > 0) {
      ::kill(p.pid, SIGKILL);  // one that closed its output but lives on does not come back
      int status = 0;
      while (::waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
      }
      // A process that had already ended keeps its own status, as the kill above no longer changes
      // it. So the text tells how the worker really ended, and signal 9 shows only if it was still
      // alive or had been killed that way.
      if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL) {
        how = "was killed by signal " + std::to_string(WTERMSIG(status));
      } else if (WIFEXITED(status)) {
        how = "exited with " + std::to_string(WEXITSTATUS(status));
      } else if (WIFSIGNALED(status)) {
        how = "was killed by signal " + std::to_string(WTERMSIG(status));
      }
    }
    p.pid = -1;
    return how;
  }

  // Starts the worker of a slot in a fresh data directory.
  void Spawn(Proc& proc) {
    std::error_code ec;
    // Clearing the directory keeps anything a dead worker left behind out of the job's second
    // attempt.
    fs::remove_all(proc.dir, ec);
    fs::create_directories(proc.dir);
    int toChild[2], fromChild[2];
    // Close-on-exec keeps these ends out of workers started later. Otherwise another worker would
    // hold this one's input open, and closing it in Stop would not end the worker. The copies that
    // dup2 makes on 0 and 1 do stay open.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
      throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
      ::dup2(toChild[0], 0);
      ::dup2(fromChild[1], 1);
      ::signal(SIGINT, SIG_DFL);
      ::signal(SIGPIPE, SIG_DFL);
      // An ignored signal stays ignored across exec, which is why SIGPIPE is set back to its
      // default first. The strings must live until execv, as argv only points into them.
      std::vector<std::string> words = {"tierlane", "balance-worker", "--scene", scene_,
                                        "--data-dir", proc.dir};
      std::vector<char*> argv;
      for (auto& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      ::execv(exe_.c_str(), argv.data());
      // Reached only when execv fails. _Exit leaves without running destructors or flushing output
      // buffers copied from the parent; Reap then reports "exited with 127".
      std::_Exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // The worker's ends are closed here by now. If its output end stayed open in this process,
    // reading would never report the end of a dead worker.
    proc.pid = pid;
    proc.in = toChild[1];
    proc.out = fromChild[0];
    proc.buf.clear();
    proc.busy = false;
  }

  std::string exe_, scene_;
  std::string lastEnd_;
  std::vector<Proc> procs_;
  std::string root_;
};

// The seed depends only on the four arguments, so neither the number of workers nor the order of
// the answers changes it. The arithmetic is unsigned, where overflow wraps. The largest result is
// 999999000, which still fits an int with a thousand added.
int SeedFor(int seed, GameMode m, Strategy s, int stage) {
  std::uint32_t h = static_cast<std::uint32_t>(seed) * 2654435761u;
  h ^= (static_cast<std::uint32_t>(m) * 131u + static_cast<std::uint32_t>(s) * 17u +
        static_cast<std::uint32_t>(stage)) * 40503u;
  h ^= h >> 15;
  return static_cast<int>(h % 1000000u) * 1000;  // room for a thousand tries above it
}

class Progress {
 public:
  explicit Progress(int total) : total_(std::max(total, 1)), tty_(::isatty(2)) {}
  void Add(int units) {
    done_ += units;
    Draw(false);
  }
  void Total(int total) { total_ = std::max(total, done_); }
  void Draw(bool force) {
    if (!tty_) return;
    auto now = std::chrono::steady_clock::now();
    // Redraws at most ten times a second unless forced.
    if (!force && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    constexpr int kWidth = 40;
    // Needs done_ to stay within total_, or the count of dots below would turn negative. The
    // product is taken in long long so that large totals do not overflow.
    int filled = static_cast<int>(static_cast<long long>(kWidth) * done_ / total_);
    std::fprintf(stderr, "\rbalance [%s%s] %d/%d runs", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), done_, total_);
    std::fflush(stderr);
  }
  void Finish() {
    if (!tty_) return;
    // Stages given up after a failure are not counted one by one, so the bar is filled here.
    done_ = total_;
    Draw(true);
    std::fprintf(stderr, "\n");
  }

 private:
  int total_, done_ = 0;
  bool tty_;
  std::chrono::steady_clock::time_point last_{};
};

// A std::string, so that messages can be joined with + and it can serve as a JSON key.
std::string ModeWord(GameMode m) { return ModeName(m); }

std::string Fixed1(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// Returns 0 when all results are in, 1 when jobs failed twice and 130 after an interrupt. Other
// troubles are thrown and get their exit code in Main.
int Run(const Options& o) {
  std::string scene = o.scene.empty() ? MainScene::DefaultDataFile() : o.scene;
  try {
    // The result is dropped, as each worker loads the scene itself. This call only reports bad
    // data before a process is started.
    MainScene::LoadData(scene);
  } catch (const SceneDataError& e) {
    throw SceneError(e.what());
  }
  CheckOut(o.out);

  int cores = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
  int workers = o.workers > 0 ? o.workers : std::max(cores, 1);
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGINT, OnInterrupt);
  ::signal(SIGTERM, OnInterrupt);
  // Made after the signal handlers are set, so that an interrupt from here on still leads through
  // the pool's clean-up.
  Pool pool(workers, scene, ScratchRoot());

  // The layouts of each mode, from a build of the scene (a value that does not fit stops here).
  Proc& first = pool.procs()[0];
  Json info;
  // `info` stays null when the worker dies, which gives it a second attempt. An answer with an
  // error is not null and is not asked for again.
  for (int attempt = 0; attempt < 2 && info.is_null(); ++attempt) {
    if (!pool.Send(first, Task{Json{{"kind", "info"}}})) continue;
    while (first.busy) {
      for (auto& e : pool.Receive(200)) {
        e.proc->busy = false;
        if (!e.died) info = Json::parse(e.line);
      }
      if (gInterrupted) return 130;
    }
  }
  if (info.is_null()) throw std::runtime_error("the worker " + pool.lastEnd());
  if (!info.value("ok", false)) {
    if (info.value("sceneError", false)) throw SceneError(info.value("error", std::string()));
    throw std::runtime_error(info.value("error", std::string("the worker could not build the scene")));
  }

  Report report;
  report.scene = fs::path(scene).filename().string();
  report.modes = o.modes;
  report.tries = o.tries;
  report.cap = o.cap;
  int layouts = INT_MAX;
  // One range of stages serves all chosen modes, so the smallest table sets the limit: 30 and 25
  // layouts allow stages up to 25.
  for (GameMode m : o.modes) layouts = std::min(layouts, info["layouts"][ModeWord(m)].get<int>());
  if (layouts < 1) throw InputError("the scene has no stage layouts");
  report.from = o.from ? o.from : 1;
  report.to = o.to ? o.to : layouts;
  if (report.to > layouts)
    throw InputError("--stages " + std::to_string(report.from) + "-" + std::to_string(report.to) +
                     " is outside the tables: the scene has " + std::to_string(layouts) +
                     " layouts" + (o.modes.size() > 1 ? " in each mode" : ""));

  // A quarter of the tries, rounded up: 20 tries make four jobs of 5, 21 make 6, 6, 6 and 3, and 3
  // make three jobs of 1.
  const int chunk = std::max(1, (o.tries + 3) / 4);
  std::deque<Task> chains, tries;
  auto base = [&](GameMode m, Strategy s, int stage) {
    return Json{{"mode", ModeWord(m)}, {"strategy", StrategyName(s)}, {"cap", o.cap}, {"stage", stage}};
  };
  // The chain's step for `stage` from `save`, and the tries from the same save.
  auto enqueue = [&](GameMode m, Strategy s, int stage, const Json& save) {
    Json c = base(m, s, stage);
    c["kind"] = "chain";
    c["save"] = save;
    c["tries"] = o.tries;
    // The changed base seed keeps the chain's random numbers apart from those of the tries at the
    // same stage.
    c["seed"] = SeedFor(o.seed ^ 0x5bd1e995, m, s, stage);
    chains.push_back(Task{c, m, s, stage, 1});
    // Stages before the range are played only to bring the player's save up to it, so they get no
    // tries.
    if (stage < report.from) return;
    for (int t = 0; t < o.tries; t += chunk) {
      Json j = base(m, s, stage);
      j["kind"] = "tries";
      j["save"] = save;
      j["from"] = t;
      j["to"] = std::min(o.tries, t + chunk);
      j["seed"] = SeedFor(o.seed, m, s, stage);
      tries.push_back(Task{j, m, s, stage, j["to"].get<int>() - t});
    }
  };
  // Every player starts new at stage 1, even when the range begins later.
  for (GameMode m : o.modes)
    for (Strategy s : kStrategies) enqueue(m, s, 1, Json());

  // One unit for each chain step from stage 1 and one for each try inside the range. Stages 3 to 5
  // with 20 tries give 5 + 3 * 20 = 65 per player, and 390 for two modes and three strategies.
  int perChain = report.to + (report.to - report.from + 1) * o.tries;
  Progress progress(perChain * static_cast<int>(o.modes.size() * std::size(kStrategies)));
  auto busy = [&] {
    for (auto& p : pool.procs())
      if (p.busy) return true;
    return false;
  };
  long played = 0;  // runs played to the judgement (tries that can only repeat are not)
  int failedJobs = 0;
  // A job whose worker died or failed goes once more to a fresh worker; failing again, its
  // figures are reported as failed, and a chain goes on from the stage's entry save as after
  // a stage without a win.
  auto failed = [&](Task t, const std::string& why) {
    std::string where = ModeWord(t.mode) + " stage " + std::to_string(t.stage) + " (" +
                        StrategyName(t.strategy) + ", " + t.job["kind"].get<std::string>() + ")";
    if (t.attempt == 0) {
      std::fprintf(stderr, "%stierlane balance: a worker failed at %s: %s; trying once more\n",
                   ::isatty(2) ? "\n" : "", where.c_str(), why.c_str());
      // The second attempt goes to the front of its queue, with the same save and seed.
      t.attempt = 1;
      (t.job["kind"] == "chain" ? chains : tries).push_front(std::move(t));
      return;
    }
    std::fprintf(stderr, "%stierlane balance: a worker failed again at %s: %s; reported as failed\n",
                 ::isatty(2) ? "\n" : "", where.c_str(), why.c_str());
    ++failedJobs;
    progress.Add(t.units);
    bool chain = t.job["kind"] == "chain";
    // Stages before the range have no row in the report, and indexing the map would create one.
    if (t.stage >= report.from) {
      Row& row = report.rows[{t.mode, t.strategy, t.stage}];
      (chain ? row.chainFailed : row.triesFailed) = true;
    }
    if (chain && t.stage < report.to) {
      Json save = t.job["save"];
      if (!save.is_null()) {
        save["stage"] = t.stage + 1;
        enqueue(t.mode, t.strategy, t.stage + 1, save);
      } else {
        // A new player's first stage: nothing to go on from.
        for (int stage = std::max(t.stage + 1, report.from); stage <= report.to; ++stage) {
          Row& row = report.rows[{t.mode, t.strategy, stage}];
          row.chainFailed = row.triesFailed = true;
        }
      }
    }
  };
  auto began = std::chrono::steady_clock::now();
  // Empty queues are not enough to stop: a chain still running can add the next stage and its
  // tries.
  while (!chains.empty() || !tries.empty() || busy()) {
    if (gInterrupted) {
      pool.Stop();
      std::fprintf(stderr, "\ntierlane balance: interrupted; nothing written\n");
      return 130;
    }
    for (auto& p : pool.procs()) {
      if (p.busy) continue;
      // Chains go first because each one opens up further work; tries fill the workers left over.
      // The choice is made anew for every worker, as the last chain may just have been taken.
      auto& q = !chains.empty() ? chains : tries;
      if (q.empty()) break;
      Task t = std::move(q.front());
      q.pop_front();
      // Send gets a copy, so `t` is still whole for another attempt when the worker has gone.
      if (!pool.Send(p, t)) failed(std::move(t), "the worker " + pool.lastEnd());
    }
    for (auto& e : pool.Receive(200)) {
      Proc* p = e.proc;
      p->busy = false;
      // Copied out because the next Send to this slot overwrites it.
      Task t = p->task;
      if (e.died) {
        failed(std::move(t), "the worker " + e.line);
        continue;
      }
      Json a = Json::parse(e.line);
      if (!a.value("ok", false)) {
        failed(std::move(t), a.value("error", std::string("no answer")));
        continue;
      }
      progress.Add(t.units);
      played += a.value("played", 0);
      if (t.stage < report.from && a["kind"] == "chain") {
        enqueue(t.mode, t.strategy, t.stage + 1, a["exit"]);
        continue;
      }
      // The first answer for a stage creates the row; chain and tries may come in either order and
      // fill different fields.
      Row& row = report.rows[{t.mode, t.strategy, t.stage}];
      if (a["kind"] == "chain") {
        row.firstWin = a["firstWin"].get<int>();
        row.coinsIn = a["coinsIn"].get<int>();
        row.priceIn = a["priceIn"].get<int>();
        row.coinsOut = a["coinsOut"].get<int>();
        row.topTier = a["topTier"].get<int>();
        if (t.stage < report.to) enqueue(t.mode, t.strategy, t.stage + 1, a["exit"]);
      } else {
        // The tries of a stage come back in several answers, so they are added up: four answers of
        // 5 runs make 20.
        row.wins += a["wins"].get<int>();
        row.runs += a["runs"].get<int>();
        row.stuck += a["stuck"].get<int>();
        row.seconds += a["seconds"].get<double>();  // a sum until the end
      }
    }
    progress.Draw(false);
  }
  progress.Finish();
  pool.Stop();
  // Turns the sum of seconds into a mean, which must happen before the report is written out.
  for (auto& [key, row] : report.rows)
    if (row.runs) row.seconds /= row.runs;

  std::string table = TextTable(report);
  std::cout << table << std::flush;
  fs::create_directories(o.out);
  FileIO::WriteAllText(o.out + "/balance.txt", table);
  FileIO::WriteAllText(o.out + "/balance.csv", Csv(report));
  FileIO::WriteAllText(o.out + "/balance.svg", Svg(report));
  // Reports are for sharing: readable by others as the umask allows.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // The umask can only be read by setting it, so it was set to 0 and put back at once. With 022
  // the files get 0644.
  for (const char* f : {"/balance.txt", "/balance.csv", "/balance.svg"})
    ::chmod((o.out + f).c_str(), 0666 & ~mask);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::cerr << "tierlane balance: " << played << " runs played in " << Fixed1(took) << " s on "
            << workers << " worker" << (workers == 1 ? "" : "s") << "; wrote " << o.out
            << "/balance.csv, balance.txt and balance.svg\n";
  // The files are written all the same; only the exit code and this line tell that figures are
  // missing.
  if (failedJobs > 0) {
    std::cerr << "tierlane balance: results are missing: " << failedJobs << " job"
              << (failedJobs == 1 ? "" : "s") << " failed twice (marked \"failed\" in the table)\n";
    return 1;
  }
  return 0;
}

}  // namespace

// Exit code 2 stands for wrong options, shown with the usage line, 3 for bad scene data and 1 for
// other errors. Catching here also unwinds Run, so the pool's destructor stops the workers after
// an exception.
int Main(int argc, char** argv) {
  try {
    return Run(ParseOptions(argc, argv));
  } catch (const InputError& e) {
    std::cerr << "tierlane balance: " << e.what() << "\n" << kUsage << "\n";
    return 2;
  } catch (const SceneError& e) {
    std::cerr << "tierlane balance: scene data error: " << e.what() << "\n";
    return 3;
  } catch (const std::exception& e) {
    std::cerr << "tierlane balance: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace tl::balance
