/*
 * Owns the single engine instance and runs its frames. Step advances the clocks, then calls
 * systems, behaviour callbacks and waiting tasks in a fixed order, and leaves the main destruction
 * pass and a scene load to the end. Systems and call lists may change while they are being walked,
 * so depth counters hold back erasing and sorting until no pass is using them. Reset works only
 * between frames: it runs its listeners, shuts the old engine down and puts a new one in its
 * place.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "EngineImpl.h"
#include "platform/core/Debug.h"
#include "platform/core/Time.h"

namespace tl {
namespace {

Engine* g_engine = nullptr;  // never freed at exit: callbacks must not run during static teardown
// Kept outside the engine so that it goes on counting across Reset and each instance gets a
// different number.
std::uint64_t g_generation = 0;

struct ResetListeners {
  std::vector<std::pair<int, std::function<void()>>> items;
  int nextId = 1;
};
// Held apart from the engine, so registered listeners stay in place when Reset replaces it.
ResetListeners& Listeners() {
  static ResetListeners* l = new ResetListeners;
  return *l;
}

}  // namespace

namespace detail {

EngineImpl& EngineAccess::E() { return Engine::Instance().impl(); }

void EngineAccess::LogCallbackError(const Object* who, const char* callback, const char* what) {
  std::string type = who ? who->TypeName() : std::string("Engine");
  Debug::LogError("Exception in " + type + "." + callback + ": " + what);
}

}  // namespace detail

using detail::EngineAccess;

Engine::Engine() : impl_(std::make_unique<detail::EngineImpl>()) {
  impl_->generation = ++g_generation;
  // This value is a global rather than engine state, so a new engine has to clear what the old one
  // left.
  detail::g_deltaTime = 0.0f;
}

Engine::~Engine() = default;

Engine& Engine::Instance() {
  if (!g_engine) g_engine = new Engine();
  return *g_engine;
}

void Engine::Reset() {
  if (g_engine && g_engine->InFrame()) {
    Debug::LogError("Engine::Reset called inside a frame; ignored");
    return;
  }
  // Copy: a listener may add or remove listeners.
  auto listeners = Listeners().items;
  for (auto& [id, fn] : listeners) {
    try {
      fn();
    } catch (const std::exception& e) {
      Debug::LogError(std::string("Exception in reset listener: ") + e.what());
    }
  }
  if (g_engine) {
    // Must come before g_engine is cleared: EngineAccess::E() goes through Instance(), which would
    // create a new engine on finding null.
    EngineAccess::Shutdown();
    Engine* old = g_engine;
    g_engine = nullptr;
    delete old;
  }
  g_engine = new Engine();
}

int Engine::AddResetListener(std::function<void()> listener) {
  auto& l = Listeners();
  int id = l.nextId++;
  l.items.emplace_back(id, std::move(listener));
  return id;
}

void Engine::RemoveResetListener(int id) {
  std::erase_if(Listeners().items, [id](auto& p) { return p.first == id; });
}

bool Engine::InFrame() const noexcept { return impl_->inFrame; }
std::uint64_t Engine::generation() const noexcept { return impl_->generation; }
std::size_t Engine::objectCount() const noexcept { return impl_->liveObjects; }
std::size_t Engine::runningTaskCount() const noexcept { return impl_->runningTasks; }

int Engine::AddSystem(EnginePhase phase, std::string name, std::function<void()> callback,
                      int order) {
  auto& e = *impl_;
  int p = static_cast<int>(phase);
  int id = e.nextSystemId++;
  auto& v = e.systems[p];
  detail::SystemEntry entry{id, std::move(name), std::move(callback), order, e.systemSeq++};
  // Inserting in the middle would shift entries under the index that RunSystems is walking with.
  if (e.systemDepth[p] > 0) {
    // Running: append now (it runs from the next pass) and sort when the pass ends.
    v.push_back(std::move(entry));
    e.systemDirty[p] = true;
  } else {
    // upper_bound puts the new system behind those of equal order, so ties run in order of
    // registration. With orders 0, 10, 10 a new 10 goes to index 3 and a new 5 to index 1.
    auto it = std::upper_bound(v.begin(), v.end(), order,
                               [](int o, const detail::SystemEntry& s) { return o < s.order; });
    v.insert(it, std::move(entry));
  }
  return id;
}

void Engine::RemoveSystem(int id) {
  auto& e = *impl_;
  for (int p = 0; p < detail::kPhaseCount; ++p) {
    for (auto& s : e.systems[p]) {
      if (s.id == id && !s.removed) {
        // During a pass the entry is only marked: RunSystems skips it from then on and erases it
        // when the outermost pass ends.
        s.removed = true;
        e.systemDirty[p] = true;
        if (e.systemDepth[p] == 0) {
          std::erase_if(e.systems[p], [](auto& x) { return x.removed; });
          e.systemDirty[p] = false;
        }
        return;
      }
    }
  }
}

namespace detail {

void EngineAccess::RunSystems(EnginePhase phase) {
  auto& e = E();
  int p = static_cast<int>(phase);
  auto& v = e.systems[p];
  if (v.empty()) return;
  ++e.systemDepth[p];
  // Taken once, so a system added by a callback waits for the next pass. Entries are reached by
  // index because such an append may reallocate the vector.
  std::size_t n = v.size();
  for (std::size_t i = 0; i < n && i < v.size(); ++i) {
    if (v[i].removed) continue;
    // Copy the callback: it may remove itself.
    auto fn = v[i].callback;
    try {
      fn();
    } catch (const std::exception& ex) {
      Debug::LogError("Exception in system " + v[i].name + ": " + ex.what());
    } catch (...) {
      Debug::LogError("Exception in system " + v[i].name + ": unknown exception");
    }
  }
  // Only the outermost pass may erase and sort, as a nested one would move entries under its
  // caller. Sorting by order, then seq, gives the order AddSystem keeps: an appended system of
  // order 5 moves ahead of an older one of order 10.
  if (--e.systemDepth[p] == 0 && e.systemDirty[p]) {
    std::erase_if(v, [](auto& x) { return x.removed; });
    std::stable_sort(v.begin(), v.end(), [](const SystemEntry& a, const SystemEntry& b) {
      return a.order != b.order ? a.order < b.order : a.seq < b.seq;
    });
    e.systemDirty[p] = false;
  }
}

void EngineAccess::RunList(int list, void (MonoBehaviour::*fn)(), const char* name) {
  auto& e = E();
  auto& v = e.lists[list];
  // Compacting moves entries, so it must wait until no pass over this list is running.
  if (e.listDirty[list] && e.listDepth[list] == 0) CompactList(list);
  ++e.listDepth[list];
  // Fixed before the loop, so behaviours appended by a callback are not called in this pass.
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) {
    MonoBehaviour* m = v[i];
    if (!m) continue;
    try {
      (m->*fn)();
    } catch (const std::exception& ex) {
      LogCallbackError(m, name, ex.what());
    } catch (...) {
      LogCallbackError(m, name, "unknown exception");
    }
  }
  --e.listDepth[list];
}

void EngineAccess::RunStarts() {
  auto& e = E();
  if (e.startQueue.empty()) return;
  // A behaviour queued from inside a Start lands in the emptied startQueue and waits for the next
  // call. Swapping also lets both vectors keep their capacity.
  std::swap(e.startWork, e.startQueue);
  for (auto& ref : e.startWork) {
    MonoBehaviour* m = ref.Get();
    if (!m) continue;
    // Cleared before the checks below, so a behaviour skipped for not being live is no longer
    // marked as queued.
    m->core_.startQueued = false;
    if (!m->core_.live || m->core_.started) continue;
    // Set before the call, so a Start that throws is not tried again.
    m->core_.started = true;
    Guard(m, "Start", [&] { m->Start(); });
    // Start may have destroyed or deactivated its own behaviour. Test ref first, since m may by
    // then point at a deleted object.
    if (ref && m->core_.live && !m->core_.destroyed) AddToLists(m);
  }
  e.startWork.clear();
}

}  // namespace detail

void Engine::Step(double realDeltaSeconds) {
  auto& e = *impl_;
  if (e.inFrame) {
    Debug::LogError("Engine::Step called inside a frame; ignored");
    return;
  }
  // The negated comparison also catches NaN. Negative, NaN and infinite input all become 0: the
  // frame still runs, but no time passes.
  if (!(realDeltaSeconds > 0.0) || !std::isfinite(realDeltaSeconds)) realDeltaSeconds = 0.0;
  e.inFrame = true;

  // 1. Clocks.
  ++e.frameCount;
  e.realClock.Add(realDeltaSeconds);
  // Only the real clock takes the full time. With 0.5 s, a maxDelta of 1/3 and a timeScale of 2,
  // realClock gains 0.5, the unscaled clock 0.333 and the game clock 0.667.
  e.unscaledDelta = std::min(realDeltaSeconds, static_cast<double>(e.maxDelta));
  e.delta = e.unscaledDelta * static_cast<double>(e.timeScale);
  detail::g_deltaTime = static_cast<float>(e.delta);
  e.unscaledClock.Add(e.unscaledDelta);
  e.timeClock.Add(e.delta);
  // The first frame seeds the average; later ones move it a fifth of the way. From 0.010, a delta
  // of 0.020 gives 0.012.
  if (!e.haveSmooth) {
    e.smoothDelta = e.delta;
    e.haveSmooth = true;
  } else {
    e.smoothDelta += (e.delta - e.smoothDelta) * 0.2;
  }
  EngineAccess::RunSystems(EnginePhase::FrameStart);
  // Destroy calls made between frames (start-up code, tests, a copy that removed itself in
  // Awake) take effect before anything of this frame runs, so such a component never starts.
  EngineAccess::ProcessPendingDestroys();
  EngineAccess::RunStarts();

  // 2. Fixed steps.
  e.accumulator += e.delta;
  const double fixed = static_cast<double>(e.fixedDelta);
  // A delta of 0.05 with steps of 0.02 runs two steps and carries about 0.01 into the next frame.
  // The tolerance lets a sum that rounding left just short of a step still count; this can push
  // the remainder slightly below zero, which is why it is clamped after the loop.
  while (e.accumulator + 1e-9 >= fixed) {
    e.accumulator -= fixed;
    e.fixedClock.Add(fixed);
    e.inFixed = true;
    // Callbacks of a fixed step see the step length as delta time; the frame's own delta is put
    // back after each step.
    detail::g_deltaTime = e.fixedDelta;
    EngineAccess::RunList(detail::kListFixedUpdate, &MonoBehaviour::FixedUpdate, "FixedUpdate");
    EngineAccess::RunSystems(EnginePhase::FixedStep);
    EngineAccess::ProcessQueue(detail::kQueueFixed);
    e.inFixed = false;
    detail::g_deltaTime = static_cast<float>(e.delta);
  }
  if (e.accumulator < 0.0) e.accumulator = 0.0;

  // 3. Input.
  EngineAccess::RunSystems(EnginePhase::Input);

  // 4. Update, then tasks waiting for the frame, then tweens and delayed calls.
  EngineAccess::RunList(detail::kListUpdate, &MonoBehaviour::Update, "Update");
  EngineAccess::ProcessQueue(detail::kQueueFrame);
  EngineAccess::RunSystems(EnginePhase::AfterUpdate);

  // 5. LateUpdate.
  EngineAccess::RunList(detail::kListLateUpdate, &MonoBehaviour::LateUpdate, "LateUpdate");

  // 6. Rendering, the overlay pass, tasks waiting for the end of the frame.
  EngineAccess::RunSystems(EnginePhase::Render);
  EngineAccess::RunList(detail::kListOnGUI, &MonoBehaviour::OnGUI, "OnGUI");
  EngineAccess::RunSystems(EnginePhase::Overlay);
  EngineAccess::ProcessQueue(detail::kQueueEndOfFrame);
  EngineAccess::RunSystems(EnginePhase::EndOfFrame);

  // 7. Destructions, then a pending scene load.
  EngineAccess::ProcessDestroys();
  if (e.pendingScene) {
    // Take the name out and clear the request before loading, so that a load requested while the
    // new scene is built stays pending for the next frame.
    std::string name = std::move(*e.pendingScene);
    e.pendingScene.reset();
    EngineAccess::ApplySceneLoad(name);
    // Components that removed themselves while the new scene was built go at once.
    EngineAccess::ProcessPendingDestroys();
  }
  for (int l = 0; l < detail::kListCount; ++l)
    if (e.listDirty[l]) EngineAccess::CompactList(l);
  // Squeeze out null slots only when there are many and they outnumber the live ones: 101 dead of
  // 200 triggers it, 100 of 200 or 60 of 70 does not. Creation order is kept.
  if (e.deadSlots > 64 && e.deadSlots * 2 > e.objects.size()) {
    std::size_t w = 0;
    for (GameObject* go : e.objects) {
      if (!go) continue;
      // The stored index has to follow the object to its new slot.
      EngineAccess::SetSceneIndex(go, static_cast<int>(w));
      e.objects[w++] = go;
    }
    e.objects.resize(w);
    e.deadSlots = 0;
  }
  e.inFrame = false;
}

}  // namespace tl
