// A durable save of a small progress file, beside SQLite doing the same durable single-row update.
//
// Both write to the same directory on the same disk (TIERLANE_BENCH_DIR, else a folder next to
// this executable; run it once on the disk and once on a tmpfs). The tag store's grouped save
// (grid, coins, purchase count: one game action) serialises the 4-entry Main_Data file and puts
// it into the free slot of its journal with one write and one fdatasync. SQLite runs in WAL
// mode with synchronous=FULL, so every committed update is flushed to the disk as well. Beside
// the times: system calls per save (counted by strace -c when it is installed: SAVE_BENCH_STRACE)
// and block requests and cache flushes per save from /sys/dev/block/<disk>/stat; and the cost of
// a checkpoint (the file brought up to date by atomic replace, off the hot path).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "persistence/PomeloStorageManager.h"
#include "platform/storage/DataPath.h"
#include "platform/storage/FileIO.h"

namespace {

using tl::PomeloStorageFilename;
using tl::PomeloStorageManager;

struct PlayerInfo {
  int posIndex = 0;
  int tier = 0;
  TL_JSON_FIELDS(PlayerInfo, posIndex, tier)
};
struct PlayerInfoWrapper {
  std::vector<PlayerInfo> infos;
  TL_JSON_FIELDS(PlayerInfoWrapper, infos)
};

std::string BenchDirectory() {
  if (const char* d = std::getenv("TIERLANE_BENCH_DIR"); d && *d) return d;
  return (std::filesystem::canonical("/proc/self/exe").parent_path() / "save_bench_data").string();
}

std::string FileSystemName(const std::string& dir) {
  struct statfs s {};
  if (::statfs(dir.c_str(), &s) != 0) return "unknown";
  switch (static_cast<unsigned long>(s.f_type)) {
    case 0xEF53:
      return "ext4";
    case 0x01021994:
      return "tmpfs";
    case 0x58465342:
      return "xfs";
    case 0x9123683E:
      return "btrfs";
    case 0x794C7630:
      return "overlayfs";
    default: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(s.f_type));
      return buf;
    }
  }
}

PlayerInfoWrapper Grid() {
  PlayerInfoWrapper w;
  for (int i = 0; i < 8; ++i) w.infos.push_back({i, i % 3});
  return w;
}

void PrefillMainData() {
  PomeloStorageManager::Reset();
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "STAGE_NUM", 12);
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "COIN_NUM", 1500.0f);
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "PURCHASE_NUM", 20.0f);
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "PLAYER_INFO", Grid());
}

std::string FreshDirectory(const std::string& name) {
  const std::string dir = BenchDirectory() + "/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The tag store's durable save of the 4-entry Main_Data file.
class TagStoreSaver {
 public:
  TagStoreSaver() : dir_(FreshDirectory("tagstore")) {
    tl::DataPath::SetOverride(dir_);
    PrefillMainData();
  }
  ~TagStoreSaver() {
    PomeloStorageManager::Reset();
    tl::DataPath::ClearOverride();
  }
  // One purchase: the grid, the coins and the purchase count, one durable write.
  void Step() {
    PomeloStorageManager::Group g;
    grid_.infos[static_cast<std::size_t>(coins_ % 8)].tier ^= 1;
    PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "PLAYER_INFO", grid_);
    PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "COIN_NUM",
                               static_cast<float>(++coins_));
    PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "PURCHASE_NUM",
                               static_cast<float>(coins_ - 1480));
    g.Commit();
  }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
  int coins_ = 1500;
  PlayerInfoWrapper grid_ = Grid();
};

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// SQLite (WAL, synchronous=FULL) holding the same four entries as rows, updating one per step.
class SqliteSaver {
 public:
  SqliteSaver() : dir_(FreshDirectory("sqlite")) {
    Check(sqlite3_open((dir_ + "/save.db").c_str(), &db_), db_, "open");
    Check(sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr,
                       nullptr),
          db_, "pragma");
    Check(sqlite3_exec(db_, "CREATE TABLE kv(tag TEXT PRIMARY KEY, data TEXT NOT NULL);", nullptr,
                       nullptr, nullptr),
          db_, "create");
    std::vector<PlayerInfoWrapper> grid{Grid()};
    std::map<std::string, std::string> rows{
        {"STAGE_NUM", "{\"target\":[12]}"},
        {"COIN_NUM", "{\"target\":[1500.0]}"},
        {"PURCHASE_NUM", "{\"target\":[20.0]}"},
        {"PLAYER_INFO", tl::JsonUtility::ToJson(tl::Serialization<PlayerInfoWrapper>(grid))}};
    sqlite3_stmt* ins = nullptr;
    Check(sqlite3_prepare_v2(db_, "INSERT INTO kv VALUES(?, ?)", -1, &ins, nullptr), db_,
          "prepare");
    for (auto& [tag, data] : rows) {
      sqlite3_bind_text(ins, 1, tag.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 2, data.c_str(), -1, SQLITE_TRANSIENT);
      Check(sqlite3_step(ins), db_, "insert");
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    Check(sqlite3_prepare_v2(db_, "UPDATE kv SET data = ? WHERE tag = 'COIN_NUM'", -1, &upd_,
                             nullptr),
          db_, "prepare");
  }
  ~SqliteSaver() {
    sqlite3_finalize(upd_);
    sqlite3_close(db_);
  }
  void Step() {
    // The same value encoding the tag store writes.
    std::vector<float> v{static_cast<float>(++coins_)};
    std::string data = tl::JsonUtility::ToJson(tl::Serialization<float>(v));
    sqlite3_bind_text(upd_, 1, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
    Check(sqlite3_step(upd_), db_, "update");
    sqlite3_reset(upd_);
  }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upd_ = nullptr;
  int coins_ = 1500;
};

void BM_TagStoreDurableSave(benchmark::State& state) {
  TagStoreSaver saver;
  for (auto _ : state) saver.Step();
  state.SetLabel(FileSystemName(saver.Dir()));
}

// The write recipe alone (temporary file, fdatasync, rename, directory fsync) with the same
// bytes, no serialisation and no last good copy: the floor under the tag store's figure.
void BM_AtomicReplaceOnly(benchmark::State& state) {
  TagStoreSaver saver;
  const std::string path = PomeloStorageManager::ToPath(PomeloStorageFilename::Main_Data);
  const std::string text = PomeloStorageManager::LoadRawString(PomeloStorageFilename::Main_Data);
  for (auto _ : state) tl::FileIO::Replace(path, text);
  state.SetLabel(FileSystemName(saver.Dir()));
}

// A checkpoint after each save: the file brought up to date (atomic replace, last good copy).
void BM_Checkpoint(benchmark::State& state) {
  TagStoreSaver saver;
  for (auto _ : state) {
    state.PauseTiming();
    saver.Step();
    state.ResumeTiming();
    PomeloStorageManager::Checkpoint(PomeloStorageFilename::Main_Data);
  }
  state.SetLabel(FileSystemName(saver.Dir()));
}

void BM_SqliteWalFullUpdate(benchmark::State& state) {
  SqliteSaver saver;
  for (auto _ : state) saver.Step();
  state.SetLabel(FileSystemName(saver.Dir()));
}

BENCHMARK(BM_TagStoreDurableSave)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_AtomicReplaceOnly)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SqliteWalFullUpdate)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Checkpoint)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

// Block requests (writes completed, cache flushes) of the disk holding `dir`, 0 on a tmpfs.
struct BlockCounts {
  double writes = 0, flushes = 0;
};
BlockCounts ReadBlockCounts(const std::string& dir) {
  struct stat st {};
  BlockCounts c;
  if (::stat(dir.c_str(), &st) != 0) return c;
  char path[64];
  std::snprintf(path, sizeof path, "/sys/dev/block/%u:%u/stat", major(st.st_dev), minor(st.st_dev));
  std::FILE* f = std::fopen(path, "r");
  if (!f) return c;
  double v[17] = {};
  for (int i = 0; i < 17 && std::fscanf(f, "%lf", &v[i]) == 1; ++i) {
  }
  std::fclose(f);
  c.writes = v[4];
  c.flushes = v[14];
  return c;
}

template <class Saver>
void PrintBlockRequests(const char* name, Saver& saver, int steps) {
  ::sync();
  BlockCounts a = ReadBlockCounts(saver.Dir());
  for (int i = 0; i < steps; ++i) saver.Step();
  BlockCounts b = ReadBlockCounts(saver.Dir());
  std::printf("%s: %.2f block write requests, %.2f cache flushes per save (%d saves)\n", name,
              (b.writes - a.writes) / steps, (b.flushes - a.flushes) / steps, steps);
}

// The two savers alternating step by step, so that both see the same disk load; medians.
void Interleaved(int steps) {
  TagStoreSaver ours;
  SqliteSaver peer;
  std::vector<double> a, b;
  a.reserve(steps);
  b.reserve(steps);
  using Clock = std::chrono::steady_clock;
  for (int i = 0; i < steps; ++i) {
    auto t0 = Clock::now();
    ours.Step();
    auto t1 = Clock::now();
    peer.Step();
    auto t2 = Clock::now();
    a.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    b.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  double ma = median(a), mb = median(b);
  std::printf(
      "interleaved, %d steps each, median: tag store %.1f us, SQLite %.1f us, ratio %.3f "
      "(goal <= 1.0)\n",
      steps, ma, mb, ma / mb);
}

// Prints the ratio of the two after the usual report.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
        times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  // A child for strace: 1000 saves of one kind and nothing else.
  if (argc == 2 && std::string(argv[1]).rfind("--save-bench-child=", 0) == 0) {
    std::string which = std::string(argv[1]).substr(19);
    if (which == "tagstore") {
      TagStoreSaver s;
      for (int i = 0; i < 1000; ++i) s.Step();
    } else {
      SqliteSaver s;
      for (int i = 0; i < 1000; ++i) s.Step();
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double ours = 0, peer = 0;
  for (auto& [name, t] : reporter.times) {
    if (name.rfind("BM_TagStoreDurableSave", 0) == 0) ours = t;
    if (name.rfind("BM_SqliteWalFullUpdate", 0) == 0) peer = t;
  }
  if (ours > 0 && peer > 0) {
    std::printf("directory: %s (%s)\n", BenchDirectory().c_str(),
                FileSystemName(BenchDirectory()).c_str());
    std::printf("tag store durable save / SQLite WAL FULL update = %.3f (goal <= 1.0)\n",
                ours / peer);
  }
  const char* steps = std::getenv("SAVE_BENCH_INTERLEAVED");
  Interleaved(steps ? std::atoi(steps) : 2000);
  {
    TagStoreSaver ours;
    PrintBlockRequests("tag store grouped save", ours, 500);
  }
  {
    SqliteSaver peer;
    PrintBlockRequests("SQLite WAL FULL update", peer, 500);
  }
  // One process per saver under strace, counting the system calls of 1000 saves.
  if (const char* st = std::getenv("SAVE_BENCH_STRACE"); st && *st) {
    for (const char* which : {"tagstore", "sqlite"}) {
      std::string cmd = "strace -f -c -o /dev/stdout /proc/" + std::to_string(::getpid()) +
                        "/exe --save-bench-child=" + which + " | tail -n 3";
      std::printf("system calls, %s, 1000 saves:\n", which);
      std::fflush(stdout);
      if (std::system(cmd.c_str()) != 0) std::printf("  (strace not available)\n");
    }
  }
  benchmark::Shutdown();
  std::filesystem::remove_all(BenchDirectory());
  return 0;
}
