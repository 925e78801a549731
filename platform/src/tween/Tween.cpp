#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"

namespace tl {
namespace {

enum Flag : std::uint8_t {
  kActive = 1,
  kStarted = 2,
  kRealTime = 4,
  kRelative = 8,
  kHasTarget = 16,  // tied to an object (generic tweens may be tied to none)
  kOnUpdate = 32,
  kOnComplete = 64,
};

// What every kind of tween shares: its timing, easing and flags.
struct Clock {
  float duration = 0.0f;
  float delay = 0.0f;
  float elapsed = 0.0f;  // time since the end of the delay
  float delayElapsed = 0.0f;
  EaseFunction ease = EaseFunctionOf(Ease::OutQuad);
  int loops = 1;
  int loopsDone = 0;
  std::uint32_t slot = 0;
  std::uint8_t flags = kActive;

  bool Has(Flag f) const { return (flags & f) != 0; }
};

// The kinds. Each has a clock `c`, says whether its target is alive, takes its start values in
// Begin (once, when the delay is over) and applies eased progress e and linear progress t in
// Apply. kMayThrow marks kinds that call user functions there.

// The target of the transform kinds. Between looks at the handle the tween uses a plain pointer:
// the step looks again only when an object has been destroyed or a parent changed since the
// last step (see Trust below), and whether the transform has a parent is kept from that look.
struct TransformTarget {
  Clock c;
  Ref<Transform> tr;
  Transform* t = nullptr;
  bool rootLevel = false;  // no parent: the world placement is the local one
  static constexpr bool kMayThrow = false;
  static constexpr bool kPrefetch = true;

  bool Alive(const Clock&) const { return static_cast<bool>(tr); }
  bool Refresh() {
    t = tr.Get();
    rootLevel = t && !t->parentPtr();
    return t != nullptr;
  }
  bool Check(const Clock&, bool trusted) { return trusted || Refresh(); }
  // Large pools outgrow the caches: the handle's block is fetched ahead, then the fields the
  // step reads and writes.
  void PrefetchBlock() const { __builtin_prefetch(tr.BlockId()); }
  void PrefetchTarget() const {
    const char* p = reinterpret_cast<const char*>(t);
    __builtin_prefetch(p + 72, 1);  // from the change mark
    __builtin_prefetch(p + 99, 1);  // to the end of the position
  }

  Vector3 Position() const { return rootLevel ? t->localPosition() : t->position(); }
  void SetPosition(Vector3 p) {
    if (rootLevel)
      t->set_localPosition(p);
    else
      t->set_position(p);
  }
  Quaternion Rotation() const { return rootLevel ? t->localRotation() : t->rotation(); }
  void SetRotation(Quaternion q) {
    if (rootLevel)
      t->set_localRotation(q);
    else
      t->set_rotation(q);
  }
};

struct MoveTween : TransformTarget {  // world position
  Vector3 from, to;
  void Begin(bool relative) {
    from = Position();
    if (relative) to = from + to;
  }
  void Apply(float e, float) { SetPosition(Vector3::LerpUnclamped(from, to, e)); }
};

struct LocalMoveTween : TransformTarget {
  Vector3 from, to;
  void Begin(bool relative) {
    from = t->localPosition();
    if (relative) to = from + to;
  }
  void Apply(float e, float) { t->set_localPosition(Vector3::LerpUnclamped(from, to, e)); }
};

struct ScaleTween : TransformTarget {
  Vector3 from, to;
  void Begin(bool relative) {
    from = t->localScale();
    if (relative) to = from + to;
  }
  void Apply(float e, float) { t->set_localScale(Vector3::LerpUnclamped(from, to, e)); }
};

// One axis of the (local or world) position; the other two axes are read at each step.
struct AxisTween : TransformTarget {
  float from = 0.0f, to = 0.0f;
  int axis = 0;
  bool local = false;
  void Begin(bool relative) {
    from = (local ? t->localPosition() : Position())[axis];
    if (relative) to += from;
  }
  void Apply(float e, float) {
    Vector3 p = local ? t->localPosition() : Position();
    p[axis] = from + (to - from) * e;
    if (local)
      t->set_localPosition(p);
    else
      SetPosition(p);
  }
};

struct RotateTween : TransformTarget {
  Quaternion from, to;
  bool local = false;
  void Begin(bool) { from = local ? t->localRotation() : Rotation(); }
  void Apply(float e, float) {
    const Quaternion q = Quaternion::SlerpUnclamped(from, to, e);
    if (local)
      t->set_localRotation(q);
    else
      SetRotation(q);
  }
};

// Oscillation used by punches: fades linearly, `vibrato` swings over the whole duration, the
// backward half-swings scaled by elasticity. Exactly 0 at t = 0 and t = 1.
float PunchWave(float t, int vibrato, float elasticity) {
  if (t <= 0.0f || t >= 1.0f) return 0.0f;
  float swings = static_cast<float>(std::max(vibrato, 1));
  float s = std::sin(t * swings * 3.14159265f);
  if (s < 0.0f) s *= Mathf::Clamp01(elasticity);
  return s * (1.0f - t);
}

struct PunchTween : TransformTarget {
  Vector3 from, punch;
  int vibrato = 10;
  float elasticity = 1.0f;
  bool scale = false;
  void Begin(bool) { from = scale ? t->localScale() : t->localPosition(); }
  void Apply(float e, float) {
    Vector3 v = from + punch * PunchWave(Mathf::Clamp01(e), vibrato, elasticity);
    if (e >= 1.0f) v = from;
    if (scale)
      t->set_localScale(v);
    else
      t->set_localPosition(v);
  }
};

struct ShakeTween : TransformTarget {
  Vector3 from, offset;
  float strength = 1.0f;
  int vibrato = 10;
  int lastStep = -1;
  void Begin(bool) { from = t->localPosition(); }
  void Apply(float, float progress) {
    if (progress >= 1.0f) {
      t->set_localPosition(from);
      return;
    }
    const int step = static_cast<int>(progress * static_cast<float>(std::max(vibrato, 1)));
    if (step != lastStep) {
      lastStep = step;
      offset = Vector3(Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f),
                       Random::Range(-1.0f, 1.0f)) *
               strength;
    }
    t->set_localPosition(from + offset * (1.0f - progress));
  }
};

// Generic tweens through a getter and a setter, optionally tied to an object.
struct ObjectTarget {
  Clock c;
  Ref<Object> target;
  bool Alive(const Clock& c) const { return !c.Has(kHasTarget) || static_cast<bool>(target); }
  bool Check(const Clock& c, bool) const { return Alive(c); }
  bool Refresh() { return true; }
  static constexpr bool kMayThrow = true;
  static constexpr bool kPrefetch = false;
};

struct FloatTween : ObjectTarget {
  std::function<float()> get;
  std::function<void(float)> set;
  float from = 0.0f, to = 0.0f;
  void Begin(bool relative) {
    from = get();
    if (relative) to += from;
  }
  void Apply(float e, float) { set(from + (to - from) * e); }
};

struct VectorTween : ObjectTarget {
  std::function<Vector3()> get;
  std::function<void(Vector3)> set;
  Vector3 from, to;
  void Begin(bool relative) {
    from = get();
    if (relative) to = from + to;
  }
  void Apply(float e, float) { set(Vector3::LerpUnclamped(from, to, e)); }
};

struct ColorTween : ObjectTarget {
  std::function<Color()> get;
  std::function<void(Color)> set;
  Color from, to;
  void Begin(bool) { from = get(); }
  void Apply(float e, float) { set(Color::LerpUnclamped(from, to, e)); }
};

// Waits, then runs its OnComplete.
struct DelayTween {
  Clock c;
  bool Alive(const Clock&) const { return true; }
  bool Check(const Clock&, bool) const { return true; }
  bool Refresh() { return true; }
  static constexpr bool kMayThrow = false;
  static constexpr bool kPrefetch = false;
  void Begin(bool) {}
  void Apply(float, float) {}
};

// Stepped in this order; delayed calls last, so that they see this frame's tweened values.
using Pools =
    std::tuple<std::vector<MoveTween>, std::vector<LocalMoveTween>, std::vector<ScaleTween>,
               std::vector<AxisTween>, std::vector<RotateTween>, std::vector<PunchTween>,
               std::vector<ShakeTween>, std::vector<FloatTween>, std::vector<VectorTween>,
               std::vector<ColorTween>, std::vector<DelayTween>>;
constexpr std::size_t kKinds = std::tuple_size_v<Pools>;

template <class K, std::size_t I = 0>
constexpr std::uint8_t KindOf() {
  if constexpr (std::is_same_v<std::tuple_element_t<I, Pools>, std::vector<K>>)
    return static_cast<std::uint8_t>(I);
  else
    return KindOf<K, I + 1>();
}

constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;

// Handle-side bookkeeping, off the per-step path: where a tween lives, its callbacks, and the
// last timing of an ended tween.
struct Slot {
  std::uint64_t id = 0;
  std::uint32_t index = kNoIndex;  // in its kind's pool; kNoIndex once ended and removed
  std::uint8_t kind = 0;
  const void* key = nullptr;  // the game object (or the plain object) for Kill(target)
  float endedElapsed = 0.0f;
  float endedDuration = 0.0f;
  std::function<void()> onComplete;
  std::function<void()> onUpdate;
};

struct TweenWorld {
  Pools pools;
  std::deque<Slot> slots;  // a deque: callbacks run in place while new slots are added
  std::vector<std::uint32_t> freeSlots;
  std::uint64_t nextId = 1;
  bool updating = false;
  bool anyEnded = false;  // some pool holds an ended tween: compacted after the step
  // Trust: no object was destroyed and no parent changed since the last step (nor since this
  // one began), so the transform kinds' plain pointers and parent marks still hold.
  bool trusted = false;
  std::uint64_t seenDestroyed = ~std::uint64_t{0};
  std::uint64_t seenHierarchy = ~std::uint64_t{0};
  int systemId = -1;
  std::uint64_t generation = 0;
  bool resetHooked = false;
};

TweenWorld& World() {
  static TweenWorld world;
  return world;
}

// After user code ran during the step: it may have destroyed objects or moved transforms.
void Recheck() {
  auto& w = World();
  if (w.trusted && (Object::DestroyedCount() != w.seenDestroyed ||
                    Transform::HierarchyEpoch() != w.seenHierarchy))
    w.trusted = false;
}

void End(Clock& c) {
  c.flags &= ~kActive;
  World().anyEnded = true;
}

template <class F>
void ForEachPool(F&& f) {
  std::apply([&](auto&... pool) { (f(pool), ...); }, World().pools);
}

// Calls f(pool, index) for the pool entry of `kind`.
template <class F, std::size_t I = 0>
void WithEntry(std::uint8_t kind, std::uint32_t index, F&& f) {
  if constexpr (I < kKinds) {
    if (kind == I) {
      f(std::get<I>(World().pools), index);
      return;
    }
    WithEntry<F, I + 1>(kind, index, std::forward<F>(f));
  }
}

Clock* ClockOf(const Slot& s) {
  Clock* c = nullptr;
  if (s.index == kNoIndex) return nullptr;
  WithEntry(s.kind, s.index, [&](auto& pool, std::uint32_t i) { c = &pool[i].c; });
  return c;
}

void LogFailure(const std::exception& e) {
  Debug::LogError(std::string("Tween callback failed: ") + e.what());
}

// Runs a callback of the slot; a callback that throws ends its tween with an error in the log.
// The slot stays put (a deque), so the callback may create tweens while it runs.
template <class K>
void RunCallback(std::vector<K>& pool, std::uint32_t i, std::uint32_t slotIndex, bool complete) {
  Slot& slot = World().slots[slotIndex];
  try {
    if (complete) {
      // Runs once: taken out first, which also lets the callback replace it.
      std::function<void()> callback = std::move(slot.onComplete);
      slot.onComplete = nullptr;
      if (callback) callback();
    } else if (slot.onUpdate) {
      slot.onUpdate();
    }
  } catch (const std::exception& e) {
    if (i < pool.size() && pool[i].c.slot == slotIndex) End(pool[i].c);
    LogFailure(e);
  }
  Recheck();
}

// Begin or Apply of a kind that calls user functions, failing like a callback. The user function
// may add tweens (growing the pool), so the entry is looked up again afterwards.
template <class K, class F>
bool Guarded(std::vector<K>& pool, std::uint32_t i, F&& f) {
  if constexpr (K::kMayThrow) {
    const std::uint32_t slot = pool[i].c.slot;
    try {
      f();
    } catch (const std::exception& e) {
      Recheck();
      if (i < pool.size() && pool[i].c.slot == slot) End(pool[i].c);
      LogFailure(e);
      return false;
    }
    Recheck();
    return i < pool.size() && pool[i].c.slot == slot;
  } else {
    f();
    return true;
  }
}

// The end of a loop or of the tween, and zero durations: applies, runs the callbacks, restarts a
// loop. The pool may grow (or be cleared by an engine reset) during callbacks, so entries are
// looked up again after each.
template <class K>
void StepEnd(std::vector<K>& pool, std::uint32_t i) {
  for (;;) {
    Clock& c = pool[i].c;
    if (c.duration > 0.0f && c.elapsed < c.duration) break;
    const bool lastLoop = c.loops >= 0 && c.loopsDone + 1 >= c.loops;
    if (lastLoop) {
      const std::uint32_t slot = c.slot;
      if (!Guarded(pool, i, [&] { pool[i].Apply(1.0f, 1.0f); })) return;
      if (pool[i].c.Has(kOnUpdate)) {
        RunCallback(pool, i, slot, false);
        if (i >= pool.size() || pool[i].c.slot != slot) return;
      }
      End(pool[i].c);
      if (pool[i].c.Has(kOnComplete)) RunCallback(pool, i, slot, true);
      return;
    }
    ++c.loopsDone;
    c.elapsed = c.duration > 0.0f ? c.elapsed - c.duration : 0.0f;
    if (c.duration <= 0.0f) break;
  }
  Clock& c = pool[i].c;
  const float t = c.duration > 0.0f ? c.elapsed / c.duration : 1.0f;
  const float e = c.ease(t);
  const std::uint32_t slot = c.slot;
  if (!Guarded(pool, i, [&] { pool[i].Apply(e, t); })) return;
  if (pool[i].c.Has(kOnUpdate)) RunCallback(pool, i, slot, false);
}

template <class K>
void StepPool(std::vector<K>& pool, float scaledDt, float realDt) {
  const TweenWorld& w = World();
  // Tweens created during the step (appended) wait for the next frame.
  const std::size_t n = pool.size();
  constexpr std::size_t kBlockAhead = 48, kTargetAhead = 24;
  for (std::uint32_t i = 0; i < n && i < pool.size(); ++i) {
    if constexpr (K::kPrefetch) {
      // The handle is read only when the plain pointers are not trusted this step.
      if (!w.trusted && i + kBlockAhead < n) pool[i + kBlockAhead].PrefetchBlock();
      if (i + kTargetAhead < n) pool[i + kTargetAhead].PrefetchTarget();
    }
    K& k = pool[i];
    Clock& c = k.c;
    if (!c.Has(kActive)) continue;
    if (!k.Check(c, w.trusted)) [[unlikely]] {
      End(c);
      continue;
    }
    float dt = c.Has(kRealTime) ? realDt : scaledDt;
    if (c.delayElapsed < c.delay) [[unlikely]] {
      c.delayElapsed += dt;
      if (c.delayElapsed < c.delay) continue;
      dt = c.delayElapsed - c.delay;
    }
    if (!c.Has(kStarted)) [[unlikely]] {
      c.flags |= kStarted;
      const bool relative = c.Has(kRelative);
      if (!Guarded(pool, i, [&] { pool[i].Begin(relative); })) continue;
    }
    Clock& running = pool[i].c;
    running.elapsed += dt;
    if (running.elapsed < running.duration && !running.Has(kOnUpdate)) [[likely]] {
      const float t = running.elapsed / running.duration;
      const float e = running.ease(t);
      Guarded(pool, i, [&] { pool[i].Apply(e, t); });
      continue;
    }
    StepEnd(pool, i);
  }
}

void FreeSlot(std::uint32_t slotIndex, const Clock& c) {
  auto& w = World();
  Slot& s = w.slots[slotIndex];
  s.index = kNoIndex;
  s.endedElapsed = c.elapsed;
  s.endedDuration = c.duration;
  s.onComplete = nullptr;
  s.onUpdate = nullptr;
  w.freeSlots.push_back(slotIndex);
}

// Removes ended tweens, keeping the order of the others.
template <class K>
void Compact(std::vector<K>& pool) {
  auto& w = World();
  std::size_t j = 0;
  for (std::size_t i = 0; i < pool.size(); ++i) {
    if (!pool[i].c.Has(kActive)) {
      FreeSlot(pool[i].c.slot, pool[i].c);
      continue;
    }
    if (j != i) {
      pool[j] = std::move(pool[i]);
      w.slots[pool[j].c.slot].index = static_cast<std::uint32_t>(j);
    }
    ++j;
  }
  pool.resize(j);
}

void UpdateAll() {
  auto& w = World();
  const float scaled = Time::deltaTime();
  const float real = Time::unscaledDeltaTime();
  const std::uint64_t destroyed = Object::DestroyedCount();
  const std::uint64_t hierarchy = Transform::HierarchyEpoch();
  w.trusted = destroyed == w.seenDestroyed && hierarchy == w.seenHierarchy;
  w.seenDestroyed = destroyed;
  w.seenHierarchy = hierarchy;
  w.updating = true;
  ForEachPool([&](auto& pool) { StepPool(pool, scaled, real); });
  w.updating = false;
  if (w.anyEnded) {
    w.anyEnded = false;
    ForEachPool([](auto& pool) { Compact(pool); });
  }
}

void EnsureSystem() {
  auto& w = World();
  if (!w.resetHooked) {
    w.resetHooked = true;
    Engine::AddResetListener([] {
      auto& world = World();
      ForEachPool([](auto& pool) { pool.clear(); });
      world.slots.clear();
      world.freeSlots.clear();
      world.systemId = -1;
      world.anyEnded = false;
      world.trusted = false;
      world.seenDestroyed = world.seenHierarchy = ~std::uint64_t{0};
    });
  }
  Engine& engine = Engine::Instance();
  if (w.systemId < 0 || w.generation != engine.generation()) {
    w.generation = engine.generation();
    w.systemId = engine.AddSystem(EnginePhase::AfterUpdate, "Tweens", UpdateAll, 100);
  }
}

const void* KeyOf(const Object* o) {
  if (!o) return nullptr;
  if (auto* c = dynamic_cast<const Component*>(o)) return c->gameObjectPtr();
  return o;
}

// Jumps to the end (with `complete`) and ends; the entry leaves its pool at the next step. Called
// from outside the step, so what the callback throws reaches the caller.
template <class K>
void Finish(std::vector<K>& pool, std::uint32_t i, bool complete) {
  Clock& c = pool[i].c;
  if (!c.Has(kActive)) return;
  if (complete && pool[i].Refresh() && pool[i].Alive(c)) {
    const std::uint32_t slot = c.slot;
    if (!c.Has(kStarted)) {
      c.flags |= kStarted;
      pool[i].Begin(c.Has(kRelative));
    }
    pool[i].Apply(1.0f, 1.0f);
    if (i >= pool.size() || pool[i].c.slot != slot) return;
    End(pool[i].c);
    if (pool[i].c.Has(kOnComplete)) {
      std::function<void()> callback = std::move(World().slots[slot].onComplete);
      World().slots[slot].onComplete = nullptr;
      if (callback) callback();
    }
    return;
  }
  End(c);
}

}  // namespace

// Handle <-> slot, for the pieces above.
struct TweenAccess {
  static TweenHandle Make(std::uint32_t slot, std::uint64_t id) { return {slot, id}; }
  static Slot* SlotOf(const TweenHandle& h) {
    auto& w = World();
    if (h.id_ == 0 || h.slot_ >= w.slots.size()) return nullptr;
    Slot& s = w.slots[h.slot_];
    return s.id == h.id_ ? &s : nullptr;
  }
  static Clock* ClockOf(const TweenHandle& h) {
    Slot* s = SlotOf(h);
    return s ? tl::ClockOf(*s) : nullptr;
  }
};

namespace {

// Adds a tween of kind K to its pool; Kill(keyObject) finds it.
template <class K>
TweenHandle Register(K k, float duration, const Object* keyObject) {
  EnsureSystem();
  auto& w = World();
  std::uint32_t slotIndex;
  if (!w.freeSlots.empty()) {
    slotIndex = w.freeSlots.back();
    w.freeSlots.pop_back();
  } else {
    slotIndex = static_cast<std::uint32_t>(w.slots.size());
    w.slots.emplace_back();
  }
  auto& pool = std::get<std::vector<K>>(w.pools);
  Slot& slot = w.slots[slotIndex];
  slot = Slot{};
  slot.id = w.nextId++;
  slot.kind = KindOf<K>();
  slot.index = static_cast<std::uint32_t>(pool.size());
  k.c.slot = slotIndex;
  k.c.duration = duration;
  slot.key = KeyOf(keyObject);
  if (!k.c.Has(kActive)) w.anyEnded = true;
  pool.push_back(std::move(k));
  return TweenAccess::Make(slotIndex, slot.id);
}

template <class K>
TweenHandle TransformTween(const Ref<Transform>& t, K k, float duration) {
  k.tr = t;
  // A target that is already gone ends the tween at once.
  if (!k.Refresh()) k.c.flags &= ~kActive;
  return Register(std::move(k), duration, t.Get());
}

template <class K>
TweenHandle ObjectTween(K k, float duration, const Ref<Object>& target) {
  if (target) {
    k.target = target;
    k.c.flags |= kHasTarget;
  }
  return Register(std::move(k), duration, target.Get());
}

TweenHandle Axis(const Ref<Transform>& t, int axis, bool local, float to, float duration) {
  AxisTween k;
  k.axis = axis;
  k.local = local;
  k.to = to;
  return TransformTween(t, std::move(k), duration);
}

TweenHandle Punch(const Ref<Transform>& t, Vector3 punch, float duration, int vibrato,
                  float elasticity, bool scale) {
  PunchTween k;
  k.punch = punch;
  k.vibrato = vibrato;
  k.elasticity = elasticity;
  k.scale = scale;
  return TransformTween(t, std::move(k), duration);
}

template <class K>
TweenHandle VectorOf(const Ref<Transform>& t, Vector3 to, float duration) {
  K k;
  k.to = to;
  return TransformTween(t, std::move(k), duration);
}

TweenHandle Rotation(const Ref<Transform>& t, Vector3 toEuler, float duration, bool local) {
  RotateTween k;
  k.to = Quaternion::Euler(toEuler);
  k.local = local;
  return TransformTween(t, std::move(k), duration);
}

}  // namespace

bool TweenHandle::IsActive() const {
  Slot* s = TweenAccess::SlotOf(*this);
  if (!s || s->index == kNoIndex) return false;
  bool alive = false;
  WithEntry(s->kind, s->index, [&](auto& pool, std::uint32_t i) {
    alive = pool[i].c.Has(kActive) && pool[i].Alive(pool[i].c);
  });
  return alive;
}
bool TweenHandle::IsPlaying() const {
  const Clock* c = TweenAccess::ClockOf(*this);
  return IsActive() && c && c->Has(kStarted);
}
void TweenHandle::Kill(bool complete) {
  Slot* s = TweenAccess::SlotOf(*this);
  if (!s || s->index == kNoIndex) return;
  WithEntry(s->kind, s->index, [&](auto& pool, std::uint32_t i) { Finish(pool, i, complete); });
}
float TweenHandle::Elapsed() const {
  const Slot* s = TweenAccess::SlotOf(*this);
  if (!s) return 0.0f;
  const Clock* c = ClockOf(*s);
  return c ? c->elapsed : s->endedElapsed;
}
float TweenHandle::Duration() const {
  const Slot* s = TweenAccess::SlotOf(*this);
  if (!s) return 0.0f;
  const Clock* c = ClockOf(*s);
  return c ? c->duration : s->endedDuration;
}
TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (Clock* c = TweenAccess::ClockOf(*this)) c->ease = EaseFunctionOf(ease);
  return *this;
}
TweenHandle& TweenHandle::SetDelay(float seconds) {
  if (Clock* c = TweenAccess::ClockOf(*this)) c->delay = std::max(0.0f, seconds);
  return *this;
}
TweenHandle& TweenHandle::SetUpdate(bool ignoreTimeScale) {
  if (Clock* c = TweenAccess::ClockOf(*this)) {
    if (ignoreTimeScale)
      c->flags |= kRealTime;
    else
      c->flags &= ~kRealTime;
  }
  return *this;
}
TweenHandle& TweenHandle::SetLoops(int loops) {
  if (Clock* c = TweenAccess::ClockOf(*this)) c->loops = loops == 0 ? 1 : loops;
  return *this;
}
TweenHandle& TweenHandle::SetRelative(bool relative) {
  if (Clock* c = TweenAccess::ClockOf(*this)) {
    if (relative)
      c->flags |= kRelative;
    else
      c->flags &= ~kRelative;
  }
  return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
  Slot* s = TweenAccess::SlotOf(*this);
  if (Clock* c = s ? ClockOf(*s) : nullptr) {
    s->onComplete = std::move(callback);
    if (s->onComplete)
      c->flags |= kOnComplete;
    else
      c->flags &= ~kOnComplete;
  }
  return *this;
}
TweenHandle& TweenHandle::OnUpdate(std::function<void()> callback) {
  Slot* s = TweenAccess::SlotOf(*this);
  if (Clock* c = s ? ClockOf(*s) : nullptr) {
    s->onUpdate = std::move(callback);
    if (s->onUpdate)
      c->flags |= kOnUpdate;
    else
      c->flags &= ~kOnUpdate;
  }
  return *this;
}

TweenHandle Tweens::Move(const Ref<Transform>& t, Vector3 to, float duration) {
  return VectorOf<MoveTween>(t, to, duration);
}
TweenHandle Tweens::MoveX(const Ref<Transform>& t, float to, float d) {
  return Axis(t, 0, false, to, d);
}
TweenHandle Tweens::MoveY(const Ref<Transform>& t, float to, float d) {
  return Axis(t, 1, false, to, d);
}
TweenHandle Tweens::MoveZ(const Ref<Transform>& t, float to, float d) {
  return Axis(t, 2, false, to, d);
}
TweenHandle Tweens::LocalMove(const Ref<Transform>& t, Vector3 to, float duration) {
  return VectorOf<LocalMoveTween>(t, to, duration);
}
TweenHandle Tweens::LocalMoveX(const Ref<Transform>& t, float to, float d) {
  return Axis(t, 0, true, to, d);
}
TweenHandle Tweens::LocalMoveY(const Ref<Transform>& t, float to, float d) {
  return Axis(t, 1, true, to, d);
}
TweenHandle Tweens::LocalMoveZ(const Ref<Transform>& t, float to, float d) {
  return Axis(t, 2, true, to, d);
}
TweenHandle Tweens::Scale(const Ref<Transform>& t, Vector3 to, float duration) {
  return VectorOf<ScaleTween>(t, to, duration);
}
TweenHandle Tweens::Scale(const Ref<Transform>& t, float to, float duration) {
  return Scale(t, Vector3(to, to, to), duration);
}
TweenHandle Tweens::Rotate(const Ref<Transform>& t, Vector3 toEuler, float duration) {
  return Rotation(t, toEuler, duration, false);
}
TweenHandle Tweens::LocalRotate(const Ref<Transform>& t, Vector3 toEuler, float duration) {
  return Rotation(t, toEuler, duration, true);
}
TweenHandle Tweens::PunchScale(const Ref<Transform>& t, Vector3 punch, float duration, int vibrato,
                               float elasticity) {
  return Punch(t, punch, duration, vibrato, elasticity, true);
}
TweenHandle Tweens::PunchPosition(const Ref<Transform>& t, Vector3 punch, float duration,
                                  int vibrato, float elasticity) {
  return Punch(t, punch, duration, vibrato, elasticity, false);
}
TweenHandle Tweens::ShakePosition(const Ref<Transform>& t, float duration, float strength,
                                  int vibrato) {
  ShakeTween k;
  k.strength = strength;
  k.vibrato = vibrato;
  k.c.ease = EaseFunctionOf(Ease::Linear);
  return TransformTween(t, std::move(k), duration);
}

TweenHandle Tweens::To(std::function<float()> getter, std::function<void(float)> setter, float to,
                       float duration, const Ref<Object>& target) {
  FloatTween k;
  k.get = std::move(getter);
  k.set = std::move(setter);
  k.to = to;
  return ObjectTween(std::move(k), duration, target);
}
TweenHandle Tweens::To(std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                       Vector3 to, float duration, const Ref<Object>& target) {
  VectorTween k;
  k.get = std::move(getter);
  k.set = std::move(setter);
  k.to = to;
  return ObjectTween(std::move(k), duration, target);
}
TweenHandle Tweens::To(std::function<Color()> getter, std::function<void(Color)> setter, Color to,
                       float duration, const Ref<Object>& target) {
  ColorTween k;
  k.get = std::move(getter);
  k.set = std::move(setter);
  k.to = to;
  return ObjectTween(std::move(k), duration, target);
}

TweenHandle Tweens::DelayedCall(float seconds, std::function<void()> callback,
                                bool ignoreTimeScale) {
  DelayTween k;
  k.c.ease = EaseFunctionOf(Ease::Linear);
  if (ignoreTimeScale) k.c.flags |= kRealTime;
  TweenHandle h = Register(std::move(k), std::max(0.0f, seconds), nullptr);
  h.OnComplete(std::move(callback));
  return h;
}

namespace {

// The handles of the active tweens that `pick` selects by their slot, gathered before any is
// ended (ending one may run callbacks that create or end others).
template <class Pick>
std::vector<TweenHandle> Gather(Pick&& pick) {
  auto& w = World();
  std::vector<TweenHandle> hits;
  ForEachPool([&](auto& pool) {
    for (auto& k : pool) {
      const Slot& slot = w.slots[k.c.slot];
      if (k.c.Has(kActive) && pick(slot)) hits.push_back(TweenAccess::Make(k.c.slot, slot.id));
    }
  });
  return hits;
}

}  // namespace

int Tweens::Kill(const Ref<Object>& target, bool complete) {
  const void* key = KeyOf(target.Get());
  if (!key) return 0;
  auto hits = Gather([key](const Slot& s) { return s.key == key; });
  for (auto& h : hits) h.Kill(complete);
  return static_cast<int>(hits.size());
}

int Tweens::KillAll(bool complete) {
  auto hits = Gather([](const Slot&) { return true; });
  for (auto& h : hits) h.Kill(complete);
  return static_cast<int>(hits.size());
}

int Tweens::ActiveCount() {
  int n = 0;
  ForEachPool([&](auto& pool) {
    for (auto& k : pool) n += k.c.Has(kActive) && k.Alive(k.c);
  });
  return n;
}

}  // namespace tl
