// One frame of the window build on SDL's offscreen driver at 540 × 960, split into the engine's
// logic and the drawing (world, labels and UI with the software renderer): the merge phase with
// 15 fighters on the grid and 10 enemy rows, and the run. Target: drawing <= 4 ms per frame.
// Counters: logic_ms and draw_ms per frame, draw_budget = draw_ms / 4 ms.
#include <SDL.h>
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

void BM_MergePhaseFrame(benchmark::State& state) {
  auto backend = Boot();
  Shot(*backend, "merge");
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
      backend = Boot();
      StageManager::Instance()->StartGame();
      state.ResumeTiming();
    }
  }
  Report(state, logic, draw, backend->lastFrame().triangles);
}
BENCHMARK(BM_RunFrame)->Unit(benchmark::kMillisecond);

// What SDL's software triangle fill costs, on a 540 × 960 surface: the same area (20,000 px) as a
// right triangle with axis-aligned legs (box 2× the area), as a long thin diagonal (box 8×), and
// the right triangle blended; and tiny triangles, for the cost of each triangle apart from its
// pixels.
void BM_TriangleFill(benchmark::State& state) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  const int shape = static_cast<int>(state.range(0));
  const bool blend = state.range(1) != 0;
  const int count = shape == 2 || shape == 4 || shape == 6 ? 1000 : 20;
  std::vector<SDL_Vertex> v;
  SDL_Color c{200, 120, 60, static_cast<Uint8>(blend ? 128 : 255)};
  for (int i = 0; i < count; ++i) {
    float x = static_cast<float>(20 + (i * 37) % 300), y = static_cast<float>(20 + (i * 53) % 500);
    if (shape == 0) {  // legs 200 × 200
      v.push_back({{x, y}, c, {0, 0}});
      v.push_back({{x + 200, y}, c, {0, 0}});
      v.push_back({{x, y + 200}, c, {0, 0}});
    } else if (shape == 1) {  // a 400 × 400 box, area 20,000
      v.push_back({{x, y}, c, {0, 0}});
      v.push_back({{x + 400, y + 400}, c, {0, 0}});
      v.push_back({{x + 400 - 70.7f, y + 400 - 70.7f + 141.4f}, c, {0, 0}});
    } else if (shape >= 3) {  // an axis-aligned square as two triangles
      float e = shape == 3 || shape == 5 || shape == 7 ? 200.0f : 3.0f;
      for (SDL_FPoint p : {SDL_FPoint{x, y}, SDL_FPoint{x + e, y}, SDL_FPoint{x, y + e},
                           SDL_FPoint{x + e, y}, SDL_FPoint{x + e, y + e}, SDL_FPoint{x, y + e}})
        v.push_back({p, c, {0, 0}});
    } else {  // 3 × 3 box
      v.push_back({{x, y}, c, {0, 0}});
      v.push_back({{x + 3, y}, c, {0, 0}});
      v.push_back({{x, y + 3}, c, {0, 0}});
    }
  }
  std::vector<SDL_FRect> rects;
  if (shape >= 5 || shape == 7)
    for (std::size_t i = 0; i < v.size(); i += 6)
      rects.push_back({v[i].position.x, v[i].position.y, v[i + 4].position.x - v[i].position.x,
                       v[i + 4].position.y - v[i].position.y});
  SDL_SetRenderDrawBlendMode(r, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
  SDL_Texture* tex = nullptr;
  if (shape == 7) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 200, 200, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 20, 40, 90));
    tex = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  }
  for (auto _ : state) {
    if (tex)
      for (const SDL_FRect& rc : rects) SDL_RenderCopyF(r, tex, nullptr, &rc);
    else if (shape >= 5)
      SDL_RenderFillRectsF(r, rects.data(), static_cast<int>(rects.size()));
    else
      SDL_RenderGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
    SDL_RenderFlush(r);
  }
  state.counters["ns_per_triangle"] = benchmark::Counter(
      static_cast<double>(count) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (tex) SDL_DestroyTexture(tex);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_TriangleFill)
    ->ArgNames({"shape", "blend"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({3, 0})
    ->Args({4, 0})
    ->Args({5, 0})
    ->Args({6, 0})
    ->Args({5, 1})
    ->Args({6, 1})
    ->Args({7, 1});

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
