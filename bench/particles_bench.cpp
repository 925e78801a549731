// One simulation step of a particle system holding about 2,000 live particles (rate emission,
// gravity, colour and size over lifetime).
//
//   make bench && build-bench/particles_bench
#include <benchmark/benchmark.h>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/particles/ParticleSystem.h"

namespace tl {
namespace {

void BM_ParticleStep2000(benchmark::State& state) {
  Engine::Reset();
  auto ps = GameObject::Create("Fx")->AddComponent<ParticleSystem>();
  ps->main.maxParticles = 2000;
  ps->main.startLifetime = MinMaxCurve::Between(1.0f, 2.0f);
  ps->main.gravityModifier = 0.5f;
  ps->emission.rateOverTime = 1400.0f;  // with a mean lifetime of 1.5 s: the cap stays reached
  ps->colorOverLifetime.enabled = true;
  ps->sizeOverLifetime.enabled = true;
  ps->sizeOverLifetime.size = AnimationCurve::Linear(0, 1, 1, 0);
  ps->Play();
  for (int i = 0; i < 180; ++i) ps->Simulate(1.0f / 60.0f);
  for (auto _ : state) {
    ps->Simulate(1.0f / 60.0f);
    benchmark::DoNotOptimize(ps->particles().data());
  }
  state.counters["particles"] = ps->particleCount();
  Engine::Reset();
}
BENCHMARK(BM_ParticleStep2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tl

BENCHMARK_MAIN();
