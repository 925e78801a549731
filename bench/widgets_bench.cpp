// UI widgets per frame: 1,000 running changers (budget 10 ns per changer per frame, engine
// dispatch included: ns_per_changer) and 100 count-up texts reformatting every frame (budget
// 100 us per frame in all: us_per_frame). The idle baselines give the same frames without the
// widgets' own work (the engine's per-behaviour cost alone).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/ui/UI.h"
#include "presentation/MoveTo.h"
#include "presentation/TextWithCountUpInt.h"

using namespace tl;

namespace {

// Steps frames for the benchmark loop; the mean time of one frame in nanoseconds.
double TimedFrames(benchmark::State& state, HeadlessBackend& backend) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) backend.Step();
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  return state.iterations() ? spent.count() / static_cast<double>(state.iterations()) : 0.0;
}

// Frames of an engine holding `count` objects, each running a MoveTo that never ends (a very
// long interval) when `running`, or idle when not.
void Changers(benchmark::State& state, bool running) {
  Engine::Reset();
  HeadlessBackend backend;
  const int count = static_cast<int>(state.range(0));
  std::vector<Ref<MoveTo>> movers;
  for (int i = 0; i < count; ++i) {
    Ref<MoveTo> m = GameObject::Create("Mover")->AddComponent<MoveTo>();
    if (running) m->ChangePosition({0, 0, 0}, {1, 2, 3}, 1e9f, EasingType::Smooth);
    movers.push_back(m);
  }
  backend.Step();
  const double ns = TimedFrames(state, backend);
  // The frame's time per changer, and the budget beside it.
  state.counters["ns_per_changer"] = ns / count;
  state.counters["budget_ns"] = 10;
  Engine::Reset();
}

void BM_SomethingToRunning(benchmark::State& state) { Changers(state, true); }
void BM_SomethingToIdleBaseline(benchmark::State& state) { Changers(state, false); }
BENCHMARK(BM_SomethingToRunning)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SomethingToIdleBaseline)->Arg(1000)->Unit(benchmark::kMicrosecond);

// 100 count-up texts on a canvas, each counting over a long duration so that every frame
// reformats its number with a grouped format.
void CountUps(benchmark::State& state, bool counting) {
  Engine::Reset();
  HeadlessBackend backend;
  Ref<Canvas> canvas = UI::CreateCanvas("Canvas");
  std::vector<Ref<TextWithCountUpInt>> texts;
  for (int i = 0; i < 100; ++i) {
    Ref<TextWithCountUpInt> t = UI::Create<TextWithCountUpInt>("Count", canvas->transform());
    if (counting) t->CountUpAnimation("{0:N0} G", 1000000000, 1e6f);
    texts.push_back(t);
  }
  backend.Step();
  state.counters["us_per_frame"] = TimedFrames(state, backend) / 1000.0;
  state.counters["budget_us"] = 100;
  Engine::Reset();
}

void BM_CountUpTexts100(benchmark::State& state) { CountUps(state, true); }
void BM_CountUpTexts100IdleBaseline(benchmark::State& state) { CountUps(state, false); }
BENCHMARK(BM_CountUpTexts100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountUpTexts100IdleBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  tl::Debug::SetConsoleEnabled(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
