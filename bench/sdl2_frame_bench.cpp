// One frame of the window build on SDL's offscreen driver at 540 × 960, split into the engine's
// logic and the drawing (world, labels and UI with the software renderer): the merge phase with
// 15 fighters on the grid and 10 enemy rows, and the run. Target: drawing <= 4 ms per frame.
// Counters: logic_ms and draw_ms per frame, draw_budget = draw_ms / 4 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "actors/ActorManager.h"
#include "actors/PlayerInfoWrapper.h"
#include "flow/StageManager.h"
#include "flow/StartPanel.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/Button.h"
#include "platform/DataPath.h"
#include "platform/Debug.h"
#include "platform/Engine.h"
#include "platform/SceneManager.h"
#include "platform/Sdl2Backend.h"
#include "scene/MainScene.h"

using namespace tl;

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kDrawBudgetMs = 4.0;

SceneData TenRows() {
  std::ifstream in(MainScene::DefaultDataFile());
  std::stringstream ss;
  ss << in.rdbuf();
  auto doc = nlohmann::ordered_json::parse(ss.str());
  auto rows = nlohmann::ordered_json::array();
  for (int r = 0; r < 10; ++r) rows.push_back("1,2,3,2,1");
  doc["StageManager"]["WARRIOR_STAGE_DATA"] =
      nlohmann::ordered_json::array({{{"stageName", "bench"}, {"LvInRowData", rows}}});
  return SceneData::Parse(doc.dump(), "Main.json");
}

// The stage with a full grid in a fresh data folder, drawn in an offscreen window.
std::unique_ptr<Sdl2Backend> Boot() {
  Debug::SetConsoleEnabled(false);
  std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string dir = base + "/tierlane-sdl2-bench-" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  DataPath::SetOverride(dir);
  Engine::Reset();
  PomeloStorageManager::Reset();
  PlayerInfoWrapper w;
  for (int c = 0; c < 15; ++c) w.infos.push_back({c, c % 8});
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "PLAYER_INFO", w);
  PomeloStorageManager::Reset();
  Sdl2Options o;
  o.hidden = true;
  o.audio = false;
  auto backend = std::make_unique<Sdl2Backend>(o);
  backend->Open();
  MainScene::Register(MainSceneOptions{TenRows(), std::nullopt});
  SceneManager::LoadScene(MainScene::kName);
  for (int i = 0; i < 3; ++i) backend->StepFixed(kFrame);
  return backend;
}

void Report(benchmark::State& state, double logic, double draw, int triangles) {
  double n = static_cast<double>(state.iterations());
  state.counters["logic_ms"] = logic / n;
  state.counters["draw_ms"] = draw / n;
  state.counters["draw_budget"] = draw / n / kDrawBudgetMs;
  state.counters["triangles"] = triangles;
}

void BM_MergePhaseFrame(benchmark::State& state) {
  auto backend = Boot();
  if (ActorManager::Instance()->playerLists.size() != 15) state.SkipWithError("grid not restored");
  double logic = 0, draw = 0;
  for (auto _ : state) {
    backend->StepFixed(kFrame);
    logic += backend->lastFrame().logicMs;
    draw += backend->lastFrame().drawMs;
  }
  Report(state, logic, draw, backend->lastFrame().triangles);
}
BENCHMARK(BM_MergePhaseFrame)->Unit(benchmark::kMillisecond);

void BM_MergePhaseDrawOnly(benchmark::State& state) {
  auto backend = Boot();
  double draw = 0;
  for (auto _ : state) {
    backend->Redraw();
    draw += backend->lastFrame().drawMs;
  }
  Report(state, 0.0, draw, backend->lastFrame().triangles);
}
BENCHMARK(BM_MergePhaseDrawOnly)->Unit(benchmark::kMillisecond);

void BM_RunFrame(benchmark::State& state) {
  auto backend = Boot();
  StageManager::Instance()->StartGame();
  double logic = 0, draw = 0;
  int frames = 0;
  for (auto _ : state) {
    backend->StepFixed(kFrame);
    logic += backend->lastFrame().logicMs;
    draw += backend->lastFrame().drawMs;
    // Keep measuring the run: a new stage once this one is over.
    if (++frames % 600 == 0 && StageManager::Instance()->Phase() != StagePhase::Running) {
      state.PauseTiming();
      backend.reset();
      backend = Boot();
      StageManager::Instance()->StartGame();
      state.ResumeTiming();
    }
  }
  Report(state, logic, draw, backend->lastFrame().triangles);
}
BENCHMARK(BM_RunFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
