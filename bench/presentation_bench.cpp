// The presentation on SDL's offscreen driver (OpenGL; Mesa's llvmpipe where there is no GPU):
//   BM_OverlayFade     the overlay pass drawing a full-screen fade at 540 × 960, as the extra
//                      drawing time of a frame with the fade over the same frame without it;
//                      target <= 0.3 ms (overlay_budget = overlay_ms / 0.3).
//   BM_RenderScale     the merge-phase frame drawn at render scale 1 and 0.5; the scale-0.5 run
//                      reports ratio = its draw time / the scale-1 draw time; target <= 0.4.
//   BM_Screenshot      a 540 × 960 screenshot from the request to the PNG file in place (read
//                      back on the main thread, encoded and written atomically by a worker):
//                      capture_ms, target <= 15 ms; main_thread_ms is the part that holds up
//                      the frame (the read-back).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "actors/PlayerInfoWrapper.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/render/Screen.h"
#include "platform/render/ScreenCapture.h"
#include "platform/sdl2/Sdl2Backend.h"
#include "platform/storage/DataPath.h"
#include "presentation/FadeManager.h"
#include "StageWindow.h"
#include "scene/MainScene.h"

using namespace tl;

namespace {

using bench::kFrame;
using bench::MeanDrawMs;
double baselineDrawMs = 0.0;  // scale 1, measured by the first BM_RenderScale run

std::string Dir() {
  std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string dir = base + "/tierlane-present-bench-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  return dir;
}

// The stage with a full grid, in an offscreen 540 × 960 window, past the opening fade.
std::unique_ptr<Sdl2Backend> Boot() {
  return bench::OpenStageWindow("present-bench", MainScene::LoadData(MainScene::DefaultDataFile()),
                                540, 60);
}

void BM_OverlayFade(benchmark::State& state) {
  auto backend = Boot();
  Ref<FadeManager> fade = FadeManager::Instance();
  double with = 0, without = 0;
  for (auto _ : state) {
    fade->Hide();
    without += MeanDrawMs(*backend, 4);
    fade->fadeColor = Color(0, 0, 0, 0.5f);
    fade->fadeAlpha = 0.5f;
    with += MeanDrawMs(*backend, 4);
  }
  const double n = static_cast<double>(state.iterations());
  const double overlay = std::max(0.0, (with - without) / n);
  state.counters["overlay_ms"] = overlay;
  state.counters["overlay_budget"] = overlay / 0.3;
  state.counters["frame_draw_ms"] = with / n;
}
BENCHMARK(BM_OverlayFade)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_RenderScale(benchmark::State& state) {
  const double scale = state.range(0) / 100.0;
  auto backend = Boot();
  Screen::SetResolution(static_cast<int>(540 * scale), static_cast<int>(960 * scale));
  backend->StepFixed(kFrame);
  double draw = 0;
  for (auto _ : state) draw += MeanDrawMs(*backend, 1);
  const double ms = draw / static_cast<double>(state.iterations());
  state.counters["draw_ms"] = ms;
  if (state.range(0) == 100) baselineDrawMs = ms;
  if (state.range(0) != 100 && baselineDrawMs > 0) {
    state.counters["ratio"] = ms / baselineDrawMs;
    state.counters["ratio_budget"] = ms / baselineDrawMs / 0.4;
  }
}
BENCHMARK(BM_RenderScale)->ArgName("scale_percent")->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_Screenshot(benchmark::State& state) {
  auto backend = Boot();
  const std::string path = Dir() + "/ScreenShot.png";
  double total = 0, mainThread = 0;
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::shared_ptr<ScreenshotJob> job = ScreenCapture::CaptureScreenshotInBackground(path);
    const auto t1 = Clock::now();
    job->Wait();
    const auto t2 = Clock::now();
    if (!job->succeeded()) state.SkipWithError("capture failed");
    mainThread += ms(t0, t1);
    total += ms(t0, t2);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["capture_ms"] = total / n;
  state.counters["capture_budget"] = total / n / 15.0;
  state.counters["main_thread_ms"] = mainThread / n;
  state.counters["png_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_Screenshot)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
