// Sound: SoundManager's per-frame reaping with 32 effects playing, the CPU share of OpenAL Soft
// mixing 32 effects and the music, and the window's start-up to its first drawn frame with the
// clips it needs loaded.
//
//   cmake --build build-bench --target audio_bench && build-bench/audio_bench
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "flow/AnalyticsServices.h"
#include "flow/InitializeEngineSettings.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/assets/AssetCatalogue.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/sdl2/Sdl2Audio.h"
#include "platform/sdl2/Sdl2Backend.h"
#include "platform/storage/DataPath.h"
#include "scene/GameAssets.h"
#include "scene/MainScene.h"
#include "sound/SoundManager.h"

namespace tl {
namespace {

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

const char* kEffects[] = {GameAssets::Shot, GameAssets::Slash, GameAssets::Coins, GameAssets::ChestOpen};

void Prepare() {
  DataPath::SetOverride("/tmp/tierlane-audio-bench");
  PomeloStorageManager::Reset();
  GameAssets::Setup();
}

// 32 effects that last (the win jingle, looped by restarting) and the reaping walk over them.
void BM_ReapWith32Sources(benchmark::State& state) {
  Engine::Reset();
  Prepare();
  HeadlessBackend backend;
  auto sm = GameObject::Create("Sound")->AddComponent<SoundManager>();
  for (int i = 0; i < 32; ++i) sm->PlaySE(GameAssets::Win);
  backend.Step();
  for (auto _ : state) {
    sm->LateUpdate();
    benchmark::ClobberMemory();
  }
  state.counters["sources"] = static_cast<double>(sm->SeSources().size());
  state.counters["budget_us"] = 2.0;
}
BENCHMARK(BM_ReapWith32Sources);

// Decoding the mode's music (21.8 s) as the first frame does.
void BM_DecodeMusic(benchmark::State& state) {
  Engine::Reset();
  Prepare();
  std::string path = AssetCatalogue::FileOf(GameAssets::ModeMusic(GameMode::Warrior));
  for (auto _ : state) benchmark::DoNotOptimize(Sdl2Audio::Decode(path).frames);
}
BENCHMARK(BM_DecodeMusic)->Unit(benchmark::kMillisecond);

// OpenAL Soft mixing into its wave output (written to /dev/null) in real time: process CPU time
// over two seconds with 32 effects and the music playing, minus the same with nothing playing.
void BM_MixingCpuShare(benchmark::State& state) {
  std::ofstream("/tmp/tierlane-audio-bench.conf") << "[general]\ndrivers = wave\n[wave]\nfile = /dev/null\n";
  setenv("ALSOFT_CONF", "/tmp/tierlane-audio-bench.conf", 1);
  for (auto _ : state) {
    Engine::Reset();
    Prepare();
    Sdl2Audio audio;
    if (!audio.Open()) {
      state.SkipWithError("no OpenAL device");
      return;
    }
    HeadlessBackend backend;
    auto sm = GameObject::Create("Sound")->AddComponent<SoundManager>();
    auto measure = [&](double seconds) {
      double c0 = CpuSeconds();
      auto t0 = std::chrono::steady_clock::now();
      auto next = t0;
      for (int f = 0; f < seconds * 60; ++f) {
        for (const char* e : kEffects)
          if (sm->SeSources().size() < 32) sm->PlaySE(e);
        backend.Step();
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
      }
      double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      return (CpuSeconds() - c0) / wall;
    };
    double idle = measure(1.0);
    sm->PlayBGM(GameAssets::ModeMusic(GameMode::Warrior));
    double busy = measure(2.0);
    state.counters["cpu_share_pct"] = 100.0 * (busy - idle);
    state.counters["process_cpu_pct"] = 100.0 * busy;
    state.counters["voices"] = static_cast<double>(audio.sourceCount());
    state.counters["budget_pct"] = 2.0;
    audio.Close();
  }
}
BENCHMARK(BM_MixingCpuShare)->Iterations(1)->Unit(benchmark::kMillisecond);

// From nothing to the first drawn frame of the window, with the music and the first clips
// loaded (offscreen video, OpenAL's silent output).
void BM_WindowStartToFirstFrame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 1);
  unsetenv("ALSOFT_CONF");
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Engine::Reset();
    DataPath::SetOverride("/tmp/tierlane-audio-bench");
    PomeloStorageManager::Reset();
    Sdl2Options o;
    o.hidden = true;
    Sdl2Backend backend(o);
    backend.Open();
    auto t1 = std::chrono::steady_clock::now();
    InitializeEngineSettings::Initialize();
    MainSceneOptions scene;
    scene.data = MainScene::LoadData(MainScene::DefaultDataFile());
    MainScene::Register(std::move(scene));
    SceneManager::LoadScene(MainScene::kName);
    auto t2 = std::chrono::steady_clock::now();
    backend.StepFixed(1.0 / 60.0);
    auto t3 = std::chrono::steady_clock::now();
    state.counters["window_open_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
    state.counters["scene_ms"] = std::chrono::duration<double, std::milli>(t2 - t1).count();
    state.counters["first_frame_ms"] = std::chrono::duration<double, std::milli>(t3 - t2).count();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(ms / 1000.0);
    state.counters["music_loaded"] = AssetCatalogue::IsLoaded(GameAssets::ModeMusic(GameMode::Warrior));
    state.counters["budget_ms"] = 150.0;
    backend.Close();
  }
}
BENCHMARK(BM_WindowStartToFirstFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tl

BENCHMARK_MAIN();
