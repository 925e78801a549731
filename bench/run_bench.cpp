// The run: one frame while five groups of 15 fighters run, fight and shoot through the stage,
// in each mode, on the shipped first stage and on stages of 10, 100 and 1,000 enemy rows; and a
// whole headless stage from the start button to the judgement as a multiple of real time.
// Targets: one frame <= 10 us (about 0.1 % of a 10.8 ms mobile logic budget), at most twice the
// 10-row cost at 1,000 rows, a whole stage >= 2000x real time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "actors/ActorManager.h"
#include "actors/PlayerInfoWrapper.h"
#include "flow/StageManager.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/storage/DataPath.h"
#include "scene/MainScene.h"

using namespace tl;

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kBudgetUs = 10800.0;  // mobile logic budget per frame

std::string DataDir() {
  std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string dir = base + "/tierlane-run-bench-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  return dir;
}

// The shipped scene data; rows > 0 replaces both modes' first stage by `rows` rows of level-1
// enemies (the shipped enemy table: every row takes a duel or two volleys).
SceneData Data(int rows) {
  std::ifstream in(MainScene::DefaultDataFile());
  std::stringstream ss;
  ss << in.rdbuf();
  auto doc = nlohmann::ordered_json::parse(ss.str());
  if (rows > 0) {
    auto list = nlohmann::ordered_json::array();
    for (int r = 0; r < rows; ++r) list.push_back("1,1,1,1,1");
    auto stage = nlohmann::ordered_json::array({{{"stageName", "bench"}, {"LvInRowData", list}}});
    doc["StageManager"]["WARRIOR_STAGE_DATA"] = stage;
    doc["StageManager"]["GUNNER_STAGE_DATA"] = stage;
  }
  return SceneData::Parse(doc.dump(), "Main.json");
}

// A fresh player with 15 fighters (three per lane, tiers 0 to 2), the scene, the run started.
void StartStage(const std::string& dir, const SceneData& data, GameMode mode,
                HeadlessBackend& backend) {
  Engine::Reset();
  PomeloStorageManager::Reset();
  std::filesystem::remove(dir + "/Main_Data.pomelo");
  PlayerInfoWrapper w;
  for (int c = 0; c < 15; ++c) w.infos.push_back({c, c / 5});
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "PLAYER_INFO", w);
  PomeloStorageManager::Reset();
  MainScene::Register(MainSceneOptions{data, mode});
  SceneManager::LoadScene(MainScene::kName);
  backend.StepFrames(2);
  StageManager::Instance()->StartGame();
  backend.Step();
}

bool Running() { return StageManager::Instance()->Phase() == StagePhase::Running; }

// state.range(0): mode; state.range(1): enemy rows (0: the shipped first stage).
void BM_RunFrame(benchmark::State& state) {
  Debug::SetConsoleEnabled(false);
  std::string dir = DataDir();
  DataPath::SetOverride(dir);
  GameMode mode = state.range(0) == 1 ? GameMode::Gunner : GameMode::Warrior;
  SceneData data = Data(static_cast<int>(state.range(1)));
  HeadlessBackend backend(kFrame);
  StartStage(dir, data, mode, backend);
  std::size_t enemies = ActorManager::Instance()->enemyLists.size();
  std::int64_t frames = 0, restarts = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    if (!Running()) {
      state.PauseTiming();
      StartStage(dir, data, mode, backend);
      ++restarts;
      state.ResumeTiming();
    }
    auto t0 = std::chrono::steady_clock::now();
    backend.Step();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++frames;
  }
  state.counters["enemies"] = static_cast<double>(enemies);
  state.counters["restarts"] = static_cast<double>(restarts);
  double us = frames > 0 ? seconds * 1e6 / static_cast<double>(frames) : 0.0;
  state.counters["budget_%"] = us * 100.0 / kBudgetUs;
  Engine::Reset();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RunFrame)
    ->ArgNames({"gunner", "rows"})
    ->ArgsProduct({{0, 1}, {0, 10, 100, 1000}})
    ->Unit(benchmark::kMicrosecond);

// One whole stage (shipped first stage, 15 fighters): from the start to the judgement.
void BM_WholeStage(benchmark::State& state) {
  Debug::SetConsoleEnabled(false);
  std::string dir = DataDir();
  DataPath::SetOverride(dir);
  GameMode mode = state.range(0) == 1 ? GameMode::Gunner : GameMode::Warrior;
  SceneData data = Data(0);
  HeadlessBackend backend(kFrame);
  double wall = 0.0, game = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    StartStage(dir, data, mode, backend);
    float t0 = Time::time();
    state.ResumeTiming();
    auto w0 = std::chrono::steady_clock::now();
    bool ended = backend.StepUntil([] { return !Running(); }, 60 * 600);
    auto w1 = std::chrono::steady_clock::now();
    if (!ended) state.SkipWithError("the run found no end");
    wall += std::chrono::duration<double>(w1 - w0).count();
    game += Time::time() - t0;
  }
  state.counters["game_s"] = game / static_cast<double>(state.iterations());
  state.counters["x_realtime"] = wall > 0 ? game / wall : 0.0;
  Engine::Reset();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WholeStage)->ArgName("gunner")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
