// Per-item cost of the frame loop: an empty Update per component, and resuming a task that waits
// for the next frame. `budget_ratio` is the measured cost over the budget (below 1 is within).
#include <benchmark/benchmark.h>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Task.h"

namespace {

using namespace tl;

constexpr int kItems = 10000;

struct EmptyUpdate : MonoBehaviour {
  void Update() override {}
};

// Overrides nothing, so its run gives the cost of components that have no per-frame work.
struct NoCallbacks : MonoBehaviour {};

void SetCounters(benchmark::State& state, double budgetSeconds) {
  state.SetItemsProcessed(state.iterations() * kItems);
  // The rate flag computes kItems * iterations / time and the invert flag flips it, giving seconds
  // per item: a 50 us step over 10000 items yields 5e-9.
  state.counters["ns_per_item"] = benchmark::Counter(
      kItems, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // Scaling by the budget before the inversion leaves time / (iterations * kItems * budget). With
  // 5e-9 the allowance is 50 us per step, so a 25 us step reports 0.5.
  state.counters["budget_ratio"] =
      benchmark::Counter(kItems * budgetSeconds,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class T>
void BM_StepComponents(benchmark::State& state) {
  Engine::Reset();
  // 1000 objects with 10 components each must total kItems, because SetCounters divides by it.
  for (int i = 0; i < kItems / 10; ++i) {
    auto go = GameObject::Create("c");
    for (int k = 0; k < 10; ++k) go->AddComponent<T>();
  }
  auto& engine = Engine::Instance();
  engine.Step(1.0 / 60.0);  // Start
  for (auto _ : state) engine.Step(1.0 / 60.0);
  SetCounters(state, 5e-9);
  Engine::Reset();
}
BENCHMARK(BM_StepComponents<EmptyUpdate>)->Name("EmptyUpdate_per_component");
BENCHMARK(BM_StepComponents<NoCallbacks>)->Name("NoPerFrameCallbacks_per_component");

Task NextFrameForever() {
  // Never finishes, so the number of waiting tasks stays at kItems through the timed loop.
  for (;;) co_await WaitForNextFrame();
}

void BM_ResumeWaitingTasks(benchmark::State& state) {
  Engine::Reset();
  auto owner = GameObject::Create("owner")->AddComponent<NoCallbacks>();
  for (int i = 0; i < kItems; ++i) owner->StartCoroutine(NextFrameForever());
  auto& engine = Engine::Instance();
  // Untimed, which keeps first-frame work out of the measurement.
  engine.Step(1.0 / 60.0);
  for (auto _ : state) engine.Step(1.0 / 60.0);
  SetCounters(state, 20e-9);
  Engine::Reset();
}
BENCHMARK(BM_ResumeWaitingTasks)->Name("ResumeNextFrameTask_per_task");

}  // namespace

BENCHMARK_MAIN();
