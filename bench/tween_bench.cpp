// Position tweens stepped by the engine: the time of one frame divided by the number of tweens,
// at three sizes, beside a frame of the same objects without tweens.
//
//   make bench && build-bench/tween_bench
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/tween/Tween.h"

namespace tl {
namespace {

std::vector<Ref<GameObject>> MakeObjects(int n) {
  std::vector<Ref<GameObject>> objects;
  objects.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto go = GameObject::Create("t");
    go->transform()->set_position({static_cast<float>(i % 97), 0.0f, static_cast<float>(i % 89)});
    objects.push_back(go);
  }
  return objects;
}

void Report(benchmark::State& state, int n) {
  // Seconds per tween per step, printed with an SI prefix (n = nanoseconds).
  state.counters["per_tween"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void BM_MoveTweens(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Engine::Reset();
  HeadlessBackend backend(1.0 / 60.0);
  auto objects = MakeObjects(n);
  for (int i = 0; i < n; ++i) {
    // Long enough never to end during the run.
    Tweens::Move(objects[static_cast<std::size_t>(i)]->transform(),
                 {static_cast<float>(i % 13), 5.0f, static_cast<float>(i % 7)}, 100000.0f)
        .SetEase(Ease::OutQuad);
  }
  backend.Step();  // start values taken
  for (auto _ : state) backend.Step();
  if (Tweens::ActiveCount() != n) state.SkipWithError("tweens ended during the run");
  Report(state, n);
  Engine::Reset();
}

// The same objects and frames without tweens: what the engine's frame costs by itself.
void BM_FrameWithoutTweens(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Engine::Reset();
  HeadlessBackend backend(1.0 / 60.0);
  auto objects = MakeObjects(n);
  backend.Step();
  for (auto _ : state) backend.Step();
  Report(state, n);
  Engine::Reset();
}

BENCHMARK(BM_MoveTweens)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_FrameWithoutTweens)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
}  // namespace tl

BENCHMARK_MAIN();
