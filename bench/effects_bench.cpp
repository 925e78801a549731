// Effects drawn on SDL's offscreen driver (OpenGL; Mesa's llvmpipe where there is no GPU), over
// the stage with a full grid at 540 × 960. Each figure is the extra drawing time of a frame with
// the effect over the same frame without it (Sdl2FrameTimes::drawMs, the GL work finished):
//   BM_ParticlesDrawn   about 2,000 live particles of one system: particles_ms, target <= 1.5 ms
//                       (particles_budget = particles_ms / 1.5).
//   BM_Outline/N        the outline filter on the camera around N = 1 ... 3 fighters:
//                       outline_ms, target <= 1.5 ms (outline_budget = outline_ms / 1.5);
//                       outline_scenes: the framebuffer changes it adds to the frame.
//   BM_AllEffects       the particles, the outline around three fighters and a few trails at
//                       once: frame_draw_ms of the whole frame, target <= 4 ms (frame_budget).
// The *_cpu_ms counters are the same differences in CPU time of all threads over whole frames
// (the rasteriser's included): not the target, but steadier than the wall clock on a busy machine.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>

#include "actors/PlayerInfoWrapper.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Transform.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/sdl2/Sdl2Backend.h"
#include "platform/storage/DataPath.h"
#include "presentation/OutlineFilter.h"
#include "StageWindow.h"
#include "scene/MainScene.h"

using namespace tl;

namespace {

using bench::kFrame;
constexpr int kOutlineLayer = 14;

// CPU time of every thread of the process (the rasteriser's included), in milliseconds.
double CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Mean drawing time of the next `frames` frames; `cpu` gains the mean CPU time of those frames
// (all threads): steadier than the wall clock on a busy machine.
double MeanDrawMs(Sdl2Backend& backend, int frames, double& cpu) {
  const double before = CpuMs();
  const double ms = bench::MeanDrawMs(backend, frames);
  cpu += (CpuMs() - before) / frames;
  return ms;
}

std::unique_ptr<Sdl2Backend> Boot() {
  // 60 frames: past the opening fade.
  return bench::OpenStageWindow("effects-bench", MainScene::LoadData(MainScene::DefaultDataFile()),
                                540, 60);
}

// A fountain over the grid keeping about 2,000 particles alive.
Ref<ParticleSystem> Fountain(Sdl2Backend& backend) {
  auto go = GameObject::Create("BenchFountain");
  go->transform()->set_position({0, 1, 3});
  auto ps = go->AddComponent<ParticleSystem>();
  go->AddComponent<ParticleSystemRenderer>();
  ps->main.maxParticles = 5000;
  ps->main.startLifetime = 2.0f;
  ps->main.startSpeed = MinMaxCurve::Between(0.5f, 2.5f);
  ps->main.startSize = MinMaxCurve::Between(0.1f, 0.25f);
  ps->main.startColor = Color(1, 0.7f, 0.2f, 0.8f);
  ps->emission.rateOverTime = 1000.0f;
  ps->colorOverLifetime.enabled = true;
  ps->randomSeed = 7;
  ps->Play();
  for (int i = 0; i < 150; ++i) backend.StepFixed(kFrame);
  return ps;
}

// Puts the drawn parts of the first `n` fighters on the outline layer.
void MarkFighters(int n) {
  Ref<GameObject> players = GameObject::Find("Players");
  if (!players) return;
  Ref<Transform> t = players->transform();
  for (int i = 0; i < t->childCount() && i < n; ++i)
    for (const Ref<Renderer>& r : t->GetChild(i)->gameObject()->GetComponentsInChildren<Renderer>())
      r->gameObject()->set_layer(kOutlineLayer);
}

// The stage camera's own filter (the merge glow's; a second one would outline the same layer
// again), set to outline the marked fighters.
Ref<OutlineFilter> Outline() {
  Ref<Camera> cam = Camera::main();
  auto f = cam->gameObject()->GetComponent<OutlineFilter>();
  if (!f) f = cam->gameObject()->AddComponent<OutlineFilter>();
  f->outlineLayer = 1 << kOutlineLayer;
  f->width = 4.0f;
  f->color = Color(1, 0.9f, 0.3f, 1);
  f->cutOut = 1.0f;
  return f;
}

void BM_ParticlesDrawn(benchmark::State& state) {
  auto backend = Boot();
  auto ps = Fountain(*backend);
  double with = 0, without = 0, cpuWith = 0, cpuWithout = 0;
  for (auto _ : state) {
    ps->gameObject()->SetActive(false);
    without += MeanDrawMs(*backend, 4, cpuWithout);
    ps->gameObject()->SetActive(true);
    with += MeanDrawMs(*backend, 4, cpuWith);
  }
  const double n = static_cast<double>(state.iterations());
  const double extra = std::max(0.0, (with - without) / n);
  state.counters["particles"] = ps->particleCount();
  state.counters["particles_ms"] = extra;
  state.counters["particles_budget"] = extra / 1.5;
  state.counters["particles_cpu_ms"] = (cpuWith - cpuWithout) / n;
  state.counters["frame_draw_ms"] = with / n;
}
BENCHMARK(BM_ParticlesDrawn)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_Outline(benchmark::State& state) {
  auto backend = Boot();
  MarkFighters(static_cast<int>(state.range(0)));
  auto filter = Outline();
  double with = 0, without = 0, cpuWith = 0, cpuWithout = 0;
  int scenesWith = 0, scenesWithout = 0;
  for (auto _ : state) {
    filter->set_enabled(false);
    without += MeanDrawMs(*backend, 4, cpuWithout);
    scenesWithout = backend->lastFrame().scenes;
    filter->set_enabled(true);
    with += MeanDrawMs(*backend, 4, cpuWith);
    scenesWith = backend->lastFrame().scenes;
  }
  // Framebuffer changes the outline adds to a frame (each hands llvmpipe's work to its threads).
  state.counters["outline_scenes"] = scenesWith - scenesWithout;
  const double n = static_cast<double>(state.iterations());
  const double extra = std::max(0.0, (with - without) / n);
  state.counters["outline_ms"] = extra;
  state.counters["outline_budget"] = extra / 1.5;
  state.counters["outline_cpu_ms"] = (cpuWith - cpuWithout) / n;
  state.counters["frame_draw_ms"] = with / n;
}
BENCHMARK(BM_Outline)->ArgName("fighters")->DenseRange(1, 3)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_AllEffects(benchmark::State& state) {
  auto backend = Boot();
  auto ps = Fountain(*backend);
  MarkFighters(3);
  Outline();
  for (int i = 0; i < 8; ++i) {
    auto line = GameObject::Create("BenchTrail")->AddComponent<LineRenderer>();
    std::vector<Vector3> points;
    for (int k = 0; k < 12; ++k) points.push_back({-2.0f + 0.5f * i, 0.5f, 1.0f + 0.3f * k});
    line->SetPositions(points);
    line->set_startWidth(0.08f);
    line->set_endWidth(0.0f);
  }
  double draw = 0, cpu = 0;
  for (auto _ : state) draw += MeanDrawMs(*backend, 1, cpu);
  const double ms = draw / static_cast<double>(state.iterations());
  state.counters["frame_draw_ms"] = ms;
  state.counters["frame_budget"] = ms / 4.0;
  state.counters["frame_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AllEffects)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
