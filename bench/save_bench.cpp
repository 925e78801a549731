// A durable save of a small progress file, beside SQLite doing the same durable single-row update.
//
// Both write to the same directory on the same disk (TIERLANE_BENCH_DIR, else a folder next to
// this executable). The tag store serialises the 4-entry Main_Data file, writes it to a
// temporary file, flushes it, renames it over the old one (keeping the previous version as the
// last good copy) and flushes the directory. SQLite runs in WAL mode with synchronous=FULL, so
// every committed update is flushed to the disk as well.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "persistence/PomeloStorageManager.h"
#include "platform/DataPath.h"
#include "platform/FileIO.h"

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
    case 0xEF53: return "ext4";
    case 0x01021994: return "tmpfs";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x794C7630: return "overlayfs";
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

void BM_TagStoreDurableSave(benchmark::State& state) {
  const std::string dir = BenchDirectory() + "/tagstore";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  tl::DataPath::SetOverride(dir);
  PomeloStorageManager::Reset();
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "STAGE_NUM", 12);
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "COIN_NUM", 1500.0f);
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "PURCHASE_NUM", 20.0f);
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "PLAYER_INFO", Grid());
  int coins = 1500;
  for (auto _ : state) {
    PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "COIN_NUM",
                               static_cast<float>(++coins));
  }
  state.SetLabel(FileSystemName(dir));
  PomeloStorageManager::Reset();
  tl::DataPath::ClearOverride();
}

// The write recipe alone (temporary file, fdatasync, rename, directory fsync) with the same
// bytes, no serialisation and no last good copy: the floor under the tag store's figure.
void BM_AtomicReplaceOnly(benchmark::State& state) {
  const std::string dir = BenchDirectory() + "/replace";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  tl::DataPath::SetOverride(dir);
  PomeloStorageManager::Reset();
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "STAGE_NUM", 12);
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "COIN_NUM", 1500.0f);
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "PURCHASE_NUM", 20.0f);
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "PLAYER_INFO", Grid());
  const std::string path = PomeloStorageManager::ToPath(PomeloStorageFilename::Main_Data);
  const std::string text = PomeloStorageManager::LoadRawString(PomeloStorageFilename::Main_Data);
  for (auto _ : state) tl::FileIO::Replace(path, text);
  state.SetLabel(FileSystemName(dir));
  PomeloStorageManager::Reset();
  tl::DataPath::ClearOverride();
}

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void BM_SqliteWalFullUpdate(benchmark::State& state) {
  const std::string dir = BenchDirectory() + "/sqlite";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  sqlite3* db = nullptr;
  Check(sqlite3_open((dir + "/save.db").c_str(), &db), db, "open");
  Check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr,
                     nullptr),
        db, "pragma");
  Check(sqlite3_exec(db, "CREATE TABLE kv(tag TEXT PRIMARY KEY, data TEXT NOT NULL);", nullptr,
                     nullptr, nullptr),
        db, "create");
  std::map<std::string, std::string> rows{
      {"STAGE_NUM", "{\"target\":[12]}"},
      {"COIN_NUM", "{\"target\":[1500.0]}"},
      {"PURCHASE_NUM", "{\"target\":[20.0]}"},
      {"PLAYER_INFO", tl::JsonUtility::ToJson(tl::Serialization<PlayerInfoWrapper>(
                          std::vector<PlayerInfoWrapper>{Grid()}))}};
  sqlite3_stmt* ins = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO kv VALUES(?, ?)", -1, &ins, nullptr), db, "prepare");
  for (auto& [tag, data] : rows) {
    sqlite3_bind_text(ins, 1, tag.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, data.c_str(), -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(ins), db, "insert");
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);

  sqlite3_stmt* upd = nullptr;
  Check(sqlite3_prepare_v2(db, "UPDATE kv SET data = ? WHERE tag = 'COIN_NUM'", -1, &upd, nullptr),
        db, "prepare");
  int coins = 1500;
  for (auto _ : state) {
    // The same value encoding the tag store writes.
    std::vector<float> v{static_cast<float>(++coins)};
    std::string data = tl::JsonUtility::ToJson(tl::Serialization<float>(v));
    sqlite3_bind_text(upd, 1, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
    Check(sqlite3_step(upd), db, "update");
    sqlite3_reset(upd);
  }
  sqlite3_finalize(upd);
  sqlite3_close(db);
  state.SetLabel(FileSystemName(dir));
}

BENCHMARK(BM_TagStoreDurableSave)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_AtomicReplaceOnly)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SqliteWalFullUpdate)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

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
  benchmark::Shutdown();
  std::filesystem::remove_all(BenchDirectory());
  return 0;
}
