// One frame of the window build on SDL's offscreen driver (OpenGL over EGL; Mesa's llvmpipe
// where there is no GPU) at 540 × 960 and 1080 × 1920, split into the engine's logic and the
// drawing (world, labels and UI, from the start of the render phase until the GPU has finished
// the frame): the merge phase with 15 fighters on the grid and 10 enemy rows, and the run.
// Targets: drawing <= 1.5 ms per frame at 540 × 960, <= 3 ms at 1080 × 1920.
// Counters: logic_ms and draw_ms per frame, draw_budget = draw_ms / target, draw_calls,
// triangles and scenes (runs of drawing into one framebuffer: each change of framebuffer hands
// the work so far to llvmpipe's raster threads and is waited for in turn) of the last frame.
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
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/render/ScreenCapture.h"
#include "platform/sdl2/Sdl2Backend.h"
#include "platform/storage/DataPath.h"
#include "platform/ui/Button.h"
#include "presentation/FadeManager.h"
#include "StageWindow.h"
#include "scene/MainScene.h"

using namespace tl;

namespace {

using bench::kFrame;
double DrawBudgetMs(int width) { return width > 540 ? 3.0 : 1.5; }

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

// The stage with a full grid and ten enemy rows, drawn in an offscreen window.
std::unique_ptr<Sdl2Backend> Boot(int width = 540) {
  return bench::OpenStageWindow("sdl2-bench", TenRows(), width, 3);
}

void Report(benchmark::State& state, double logic, double draw, const Sdl2FrameTimes& last) {
  double n = static_cast<double>(state.iterations());
  state.counters["logic_ms"] = logic / n;
  state.counters["draw_ms"] = draw / n;
  state.counters["draw_budget"] = draw / n / DrawBudgetMs(static_cast<int>(state.range(0)));
  state.counters["triangles"] = last.triangles;
  state.counters["draw_calls"] = last.drawCalls;
  state.counters["scenes"] = last.scenes;
}

// With TIERLANE_BENCH_SHOTS set to a folder, the first frame of each benchmark is saved there
// as <name>.png, to compare what the drawing looks like.
// The run is shown `steps` frames in (the fighters on their way); the measuring then goes on
// from there.
void Shot(Sdl2Backend& backend, const char* name, int steps = 0) {
  const char* dir = std::getenv("TIERLANE_BENCH_SHOTS");
  if (!dir || !*dir) return;
  for (int i = 0; i < steps; ++i) backend.StepFixed(kFrame);
  backend.Redraw();
  ScreenCapture::CaptureScreenshot(std::string(dir) + "/" + name + ".png");
}

// Steps until the scene's opening fade from black is over (at most 5 s of frames), so that the
// merge frame measured is the one a player looks at, not one under the full-screen fade.
bool PastOpeningFade(Sdl2Backend& backend) {
  for (int i = 0; i < 300; ++i) {
    if (!FadeManager::ExistsInstance() || !FadeManager::Instance()->IsFading()) return true;
    backend.StepFixed(kFrame);
  }
  return false;
}

void BM_MergePhaseFrame(benchmark::State& state) {
  auto backend = Boot(static_cast<int>(state.range(0)));
  if (!PastOpeningFade(*backend)) state.SkipWithError("the opening fade did not end");
  Shot(*backend, "merge");
  if (ActorManager::Instance()->playerLists.size() != 15) state.SkipWithError("grid not restored");
  double logic = 0, draw = 0;
  for (auto _ : state) {
    backend->StepFixed(kFrame);
    logic += backend->lastFrame().logicMs;
    draw += backend->lastFrame().drawMs;
  }
  Report(state, logic, draw, backend->lastFrame());
}
BENCHMARK(BM_MergePhaseFrame)->ArgName("width")->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond);

void BM_MergePhaseDrawOnly(benchmark::State& state) {
  auto backend = Boot(static_cast<int>(state.range(0)));
  if (!PastOpeningFade(*backend)) state.SkipWithError("the opening fade did not end");
  double draw = 0;
  for (auto _ : state) {
    backend->Redraw();
    draw += backend->lastFrame().drawMs;
  }
  Report(state, 0.0, draw, backend->lastFrame());
}
BENCHMARK(BM_MergePhaseDrawOnly)->ArgName("width")->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond);

void BM_RunFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  auto backend = Boot(width);
  StageManager::Instance()->StartGame();
  Shot(*backend, "run", 90);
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
      backend = Boot(width);
      StageManager::Instance()->StartGame();
      state.ResumeTiming();
    }
  }
  Report(state, logic, draw, backend->lastFrame());
}
BENCHMARK(BM_RunFrame)->ArgName("width")->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
