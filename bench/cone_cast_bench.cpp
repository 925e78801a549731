// ConeCastAll against 100 sphere colliders spread in front of the origin, beside the sphere
// sweep it is built on.
#include <benchmark/benchmark.h>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/physics/SphereCollider.h"
#include "util/RaycastExtensions.h"

namespace {

// The fixed seed gives both benchmarks the same spheres, and the reset drops the previous set, as
// the library may call a benchmark several times while it settles the iteration count.
void Scatter(int count) {
  tl::Engine::Reset();
  tl::PseudoRandom rnd(100);
  for (int i = 0; i < count; ++i) {
    tl::Ref<tl::GameObject> go = tl::GameObject::Create("target");
    float x = static_cast<float>(rnd.NextDouble() * 20 - 10);
    float y = static_cast<float>(rnd.NextDouble() * 4 - 2);
    float z = static_cast<float>(rnd.NextDouble() * 30 + 1);
    go->transform()->set_position({x, y, z});
    go->AddComponent<tl::SphereCollider>()->radius = 0.5f;
  }
  // Done once here, so the timed loops measure queries alone.
  tl::Physics::SyncTransforms();
}

void BM_ConeCastAll(benchmark::State& state) {
  Scatter(static_cast<int>(state.range(0)));
  std::size_t kept = 0;
  for (auto _ : state) {
    auto hits = tl::RaycastExtensions::ConeCastAll({0, 0, 0}, {0, 0, 1}, 20, 6, 40, ~0);
    // The scene stays still, so the last pass's count stands for all; set beside the sweep's
    // "hits", it shows how many the cone test drops.
    kept = hits.size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["kept"] = static_cast<double>(kept);
  tl::Engine::Reset();
}
BENCHMARK(BM_ConeCastAll)->Arg(100);

void BM_SphereCastAll(benchmark::State& state) {
  Scatter(static_cast<int>(state.range(0)));
  std::size_t hitCount = 0;
  for (auto _ : state) {
    // Radius 6 starting at z = -6 spans z -12 to 0, short of the nearest sphere surface at 0.5;
    // after 40 units the front reaches z = 40, beyond the farthest at 31.5.
    auto hits = tl::Physics::SphereCastAll({0, 0, -6}, 6, {0, 0, 1}, 40, ~0);
    hitCount = hits.size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hitCount);
  tl::Engine::Reset();
}
BENCHMARK(BM_SphereCastAll)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
