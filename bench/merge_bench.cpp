// The merge phase: start-up of the stage scene "Main" (create, restore the grid, build 10 enemy
// rows, first frame) and one frame with 15 fighters on the grid. Each reports its time as a
// ratio to the 16.67 ms frame of 60 fps (targets: start-up <= 2 ms at the 90th percentile,
// one frame <= 10 us).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "actors/ActorManager.h"
#include "actors/PlayerInfoWrapper.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/storage/DataPath.h"
#include "scene/MainScene.h"

using namespace tl;

namespace {

constexpr double kFrame = 1.0 / 60.0;

std::string DataDir() {
  // A memory-backed folder where there is one, so that the file system's sync cost does not
  // stand in for the game's own work.
  std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string dir = base + "/tierlane-bench-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  return dir;
}

nlohmann::ordered_json Shipped() {
  std::ifstream in(MainScene::DefaultDataFile());
  std::stringstream ss;
  ss << in.rdbuf();
  return nlohmann::ordered_json::parse(ss.str());
}

SceneData TenRows() {
  auto doc = Shipped();
  auto rows = nlohmann::ordered_json::array();
  for (int r = 0; r < 10; ++r) rows.push_back("1,2,3,2,1");
  doc["StageManager"]["WARRIOR_STAGE_DATA"] =
      nlohmann::ordered_json::array({{{"stageName", "bench"}, {"LvInRowData", rows}}});
  return SceneData::Parse(doc.dump(), "Main.json");
}

void SaveFullGrid() {
  PlayerInfoWrapper w;
  for (int c = 0; c < 15; ++c) w.infos.push_back({c, c % 4});
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "PLAYER_INFO", w);
}

// The scene from nothing to its first frame.
void Start(const SceneData& data, HeadlessBackend& backend) {
  MainScene::Register(MainSceneOptions{data, std::nullopt});
  SceneManager::LoadScene(MainScene::kName);
  backend.Step();
}

void Boot(const SceneData& data, HeadlessBackend& backend) {
  Engine::Reset();
  PomeloStorageManager::Reset();
  Start(data, backend);
}

void BM_MainStartUp(benchmark::State& state) {
  Debug::SetConsoleEnabled(false);
  std::string dir = DataDir();
  DataPath::SetOverride(dir);
  SaveFullGrid();
  SceneData data = TenRows();
  HeadlessBackend backend(kFrame);
  double total = 0.0, teardown = 0.0;
  std::vector<double> samples;
  for (auto _ : state) {
    // The previous scene's teardown is timed apart: a start-up begins with an empty engine.
    auto t = std::chrono::steady_clock::now();
    Engine::Reset();
    PomeloStorageManager::Reset();
    auto t0 = std::chrono::steady_clock::now();
    teardown += std::chrono::duration<double>(t0 - t).count();
    Start(data, backend);
    auto t1 = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    total += s;
    samples.push_back(s);
    if (ActorManager::Instance()->enemyLists.size() != 50) state.SkipWithError("rows missing");
  }
  state.counters["ratio_to_frame"] = total / static_cast<double>(state.iterations()) / kFrame;
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) {
    return samples.empty() ? 0.0 : samples[static_cast<std::size_t>(q * (samples.size() - 1))];
  };
  state.counters["p50_ms"] = at(0.5) * 1000;
  state.counters["p90_ms"] = at(0.9) * 1000;
  state.counters["teardown_ms"] = teardown / static_cast<double>(state.iterations()) * 1000;
  Engine::Reset();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MainStartUp)->Unit(benchmark::kMicrosecond);

void BM_MergeFrame15Fighters(benchmark::State& state) {
  Debug::SetConsoleEnabled(false);
  std::string dir = DataDir();
  DataPath::SetOverride(dir);
  SaveFullGrid();
  HeadlessBackend backend(kFrame);
  // The shipped first stage: one enemy row.
  Boot(SceneData::Parse(Shipped().dump(), "Main.json"), backend);
  backend.StepFrames(60);  // tweens of the start settle
  if (ActorManager::Instance()->playerLists.size() != 15) state.SkipWithError("grid not full");
  double total = 0.0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    backend.Step();
    auto t1 = std::chrono::steady_clock::now();
    total += std::chrono::duration<double>(t1 - t0).count();
  }
  state.counters["ratio_to_frame"] = total / static_cast<double>(state.iterations()) / kFrame;
  Engine::Reset();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MergeFrame15Fighters)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
