// Physics costs: short rays against a field of colliders, and a fixed step in which every
// collider has moved.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/SphereCollider.h"

using namespace tl;

namespace {

// 100 colliders on a 10 x 10 grid in the XZ plane, 2 units apart.
std::vector<Ref<GameObject>> MakeField() {
  std::vector<Ref<GameObject>> objects;
  for (int i = 0; i < 100; ++i) {
    Ref<GameObject> go = GameObject::Create("c");
    go->transform()->set_position({static_cast<float>(i % 10) * 2.0f, 0.0f, static_cast<float>(i / 10) * 2.0f});
    if (i % 2)
      go->AddComponent<BoxCollider>()->size = {1, 1, 1};
    else
      go->AddComponent<SphereCollider>()->radius = 0.5f;
    go->set_layer(i % 3 == 0 ? 8 : 0);
    objects.push_back(go);
  }
  return objects;
}

// 1,000 rays of 10 units (the length of the game's forward ray) per iteration.
void BM_ShortRaycasts1000(benchmark::State& state) {
  Engine::Reset();
  auto field = MakeField();
  int hits = 0;
  for (auto _ : state) {
    for (int r = 0; r < 1000; ++r) {
      Vector3 origin(static_cast<float>(r % 10) * 2.0f, 0.0f, -1.0f + static_cast<float>(r % 7) * 0.1f);
      RaycastHit hit;
      hits += Physics::Raycast(origin, Vector3::forward(), hit, 10.0f, 1 << 8) ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * 1000);
  state.counters["ns_per_ray"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 1000.0,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Engine::Reset();
}
BENCHMARK(BM_ShortRaycasts1000)->Unit(benchmark::kMicrosecond);

// One engine frame holding exactly one fixed step, with all 100 colliders moved before it.
void BM_FixedStep100Moving(benchmark::State& state) {
  Engine::Reset();
  auto field = MakeField();
  Engine& engine = Engine::Instance();
  const double dt = Time::fixedDeltaTime();
  float phase = 0.0f;
  for (auto _ : state) {
    phase += 0.01f;
    for (std::size_t i = 0; i < field.size(); ++i) {
      Vector3 p = field[i]->transform()->position();
      p.y = phase;
      field[i]->transform()->set_position(p);
    }
    engine.Step(dt);
  }
  state.counters["ns_per_step"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Engine::Reset();
}
BENCHMARK(BM_FixedStep100Moving)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
