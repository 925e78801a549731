#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace tl {
namespace detail {

struct TweenState {
  Ref<Object> target;       // liveness; empty for tweens that are tied to no object
  bool hasTarget = false;
  const void* key = nullptr;  // the game object (or the plain object) for Kill(target)
  float duration = 0.0f;
  float delay = 0.0f;
  float elapsed = 0.0f;     // time since the end of the delay
  float delayElapsed = 0.0f;
  Ease ease = Ease::OutQuad;
  bool ignoreTimeScale = false;
  bool relative = false;
  int loops = 1;
  int loopsDone = 0;
  bool started = false;
  bool active = true;
  // Takes the start values (called once, when the delay is over).
  std::function<void(TweenState&)> begin;
  // Applies progress: eased value e (0 ... 1, may overshoot) and linear progress t (0 ... 1).
  std::function<void(float e, float t)> apply;
  std::function<void()> onComplete;
  std::function<void()> onUpdate;
};

}  // namespace detail

namespace {

using detail::TweenState;

struct TweenWorld {
  std::vector<std::shared_ptr<TweenState>> tweens;
  std::vector<std::shared_ptr<TweenState>> added;  // created while updating
  bool updating = false;
  int systemId = -1;
  std::uint64_t generation = 0;
  bool resetHooked = false;
};

TweenWorld& World() {
  static TweenWorld world;
  return world;
}

bool TargetAlive(const TweenState& s) { return !s.hasTarget || static_cast<bool>(s.target); }

void Finish(TweenState& s, bool complete) {
  if (!s.active) return;
  if (complete && TargetAlive(s)) {
    if (!s.started && s.begin) {
      s.begin(s);
      s.started = true;
    }
    if (s.apply) s.apply(1.0f, 1.0f);
    s.active = false;
    if (s.onComplete) s.onComplete();
    return;
  }
  s.active = false;
}

void Advance(TweenState& s) {
  if (!s.active) return;
  if (!TargetAlive(s)) {
    s.active = false;
    return;
  }
  float dt = s.ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
  if (s.delayElapsed < s.delay) {
    s.delayElapsed += dt;
    if (s.delayElapsed < s.delay) return;
    dt = s.delayElapsed - s.delay;
  }
  if (!s.started) {
    if (s.begin) s.begin(s);
    s.started = true;
  }
  s.elapsed += dt;
  while (true) {
    if (s.duration <= 0.0f || s.elapsed >= s.duration) {
      bool lastLoop = s.loops >= 0 && s.loopsDone + 1 >= s.loops;
      if (lastLoop) {
        if (s.apply) s.apply(1.0f, 1.0f);
        if (s.onUpdate) s.onUpdate();
        s.active = false;
        if (s.onComplete) s.onComplete();
        return;
      }
      ++s.loopsDone;
      s.elapsed = s.duration > 0.0f ? s.elapsed - s.duration : 0.0f;
      if (s.duration <= 0.0f) break;
      continue;
    }
    break;
  }
  float t = s.duration > 0.0f ? s.elapsed / s.duration : 1.0f;
  if (s.apply) s.apply(Evaluate(s.ease, t), t);
  if (s.onUpdate) s.onUpdate();
}

void UpdateAll() {
  auto& w = World();
  w.updating = true;
  for (std::size_t i = 0; i < w.tweens.size(); ++i) {
    // The list neither grows nor shrinks while it is being updated (new tweens wait in
    // `added`, ended ones are removed afterwards), so the state stays put during its callbacks.
    TweenState* s = w.tweens[i].get();
    try {
      Advance(*s);
    } catch (const std::exception& e) {
      s->active = false;
      Debug::LogError(std::string("Tween callback failed: ") + e.what());
    }
  }
  w.updating = false;
  std::erase_if(w.tweens, [](const auto& s) { return !s->active; });
  for (auto& s : w.added) w.tweens.push_back(std::move(s));
  w.added.clear();
}

void EnsureSystem() {
  auto& w = World();
  if (!w.resetHooked) {
    w.resetHooked = true;
    Engine::AddResetListener([] {
      auto& world = World();
      world.tweens.clear();
      world.added.clear();
      world.systemId = -1;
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

TweenHandle Register(std::shared_ptr<TweenState> s, const Ref<Object>& target, float duration) {
  EnsureSystem();
  s->duration = duration;
  if (target) {
    s->target = target;
    s->hasTarget = true;
    s->key = KeyOf(target.Get());
  }
  auto& w = World();
  if (w.updating)
    w.added.push_back(s);
  else
    w.tweens.push_back(s);
  return TweenHandle(std::move(s));
}

// A tween of a Vector3 read and written through two functions, from its value at start to `to`.
TweenHandle VectorTween(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 to,
                        float duration, const Ref<Object>& target) {
  auto s = std::make_shared<TweenState>();
  auto from = std::make_shared<Vector3>();
  auto end = std::make_shared<Vector3>(to);
  s->begin = [get, from, end](TweenState& st) {
    *from = get();
    if (st.relative) *end = *from + *end;
  };
  s->apply = [set, from, end](float e, float) { set(Vector3::LerpUnclamped(*from, *end, e)); };
  return Register(std::move(s), target, duration);
}

TweenHandle AxisTween(const Ref<Transform>& t, int axis, bool local, float to, float duration) {
  Ref<Transform> tr = t;
  auto get = [tr, local]() { return local ? tr->localPosition() : tr->position(); };
  auto s = std::make_shared<TweenState>();
  auto from = std::make_shared<float>(0.0f);
  auto end = std::make_shared<float>(to);
  s->begin = [get, from, end, axis](TweenState& st) {
    *from = get()[axis];
    if (st.relative) *end += *from;
  };
  s->apply = [tr, local, axis, from, end](float e, float) {
    Vector3 p = local ? tr->localPosition() : tr->position();
    p[axis] = *from + (*end - *from) * e;
    if (local)
      tr->set_localPosition(p);
    else
      tr->set_position(p);
  };
  return Register(std::move(s), t, duration);
}

// Oscillation used by punches: fades linearly, `vibrato` swings over the whole duration, the
// backward half-swings scaled by elasticity. Exactly 0 at t = 0 and t = 1.
float PunchWave(float t, int vibrato, float elasticity) {
  if (t <= 0.0f || t >= 1.0f) return 0.0f;
  float swings = static_cast<float>(std::max(vibrato, 1));
  float s = std::sin(t * swings * 3.14159265f);
  if (s < 0.0f) s *= Mathf::Clamp01(elasticity);
  return s * (1.0f - t);
}

TweenHandle Punch(const Ref<Transform>& t, Vector3 punch, float duration, int vibrato,
                  float elasticity, bool scale) {
  Ref<Transform> tr = t;
  auto s = std::make_shared<TweenState>();
  auto from = std::make_shared<Vector3>();
  s->begin = [tr, from, scale](TweenState&) {
    *from = scale ? tr->localScale() : tr->localPosition();
  };
  s->apply = [tr, from, punch, vibrato, elasticity, scale](float e, float) {
    Vector3 v = *from + punch * PunchWave(Mathf::Clamp01(e), vibrato, elasticity);
    if (e >= 1.0f) v = *from;
    if (scale)
      tr->set_localScale(v);
    else
      tr->set_localPosition(v);
  };
  auto h = Register(std::move(s), t, duration);
  return h;
}

}  // namespace

bool TweenHandle::IsActive() const { return state_ && state_->active && TargetAlive(*state_); }
bool TweenHandle::IsPlaying() const { return IsActive() && state_->started; }
void TweenHandle::Kill(bool complete) {
  if (state_) Finish(*state_, complete);
}
float TweenHandle::Elapsed() const { return state_ ? state_->elapsed : 0.0f; }
float TweenHandle::Duration() const { return state_ ? state_->duration : 0.0f; }
TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (state_) state_->ease = ease;
  return *this;
}
TweenHandle& TweenHandle::SetDelay(float seconds) {
  if (state_) state_->delay = std::max(0.0f, seconds);
  return *this;
}
TweenHandle& TweenHandle::SetUpdate(bool ignoreTimeScale) {
  if (state_) state_->ignoreTimeScale = ignoreTimeScale;
  return *this;
}
TweenHandle& TweenHandle::SetLoops(int loops) {
  if (state_) state_->loops = loops == 0 ? 1 : loops;
  return *this;
}
TweenHandle& TweenHandle::SetRelative(bool relative) {
  if (state_) state_->relative = relative;
  return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
  if (state_) state_->onComplete = std::move(callback);
  return *this;
}
TweenHandle& TweenHandle::OnUpdate(std::function<void()> callback) {
  if (state_) state_->onUpdate = std::move(callback);
  return *this;
}

TweenHandle Tweens::Move(const Ref<Transform>& t, Vector3 to, float duration) {
  Ref<Transform> tr = t;
  return VectorTween([tr] { return tr->position(); }, [tr](Vector3 v) { tr->set_position(v); }, to,
                     duration, t);
}
TweenHandle Tweens::MoveX(const Ref<Transform>& t, float to, float d) { return AxisTween(t, 0, false, to, d); }
TweenHandle Tweens::MoveY(const Ref<Transform>& t, float to, float d) { return AxisTween(t, 1, false, to, d); }
TweenHandle Tweens::MoveZ(const Ref<Transform>& t, float to, float d) { return AxisTween(t, 2, false, to, d); }
TweenHandle Tweens::LocalMove(const Ref<Transform>& t, Vector3 to, float duration) {
  Ref<Transform> tr = t;
  return VectorTween([tr] { return tr->localPosition(); },
                     [tr](Vector3 v) { tr->set_localPosition(v); }, to, duration, t);
}
TweenHandle Tweens::LocalMoveX(const Ref<Transform>& t, float to, float d) { return AxisTween(t, 0, true, to, d); }
TweenHandle Tweens::LocalMoveY(const Ref<Transform>& t, float to, float d) { return AxisTween(t, 1, true, to, d); }
TweenHandle Tweens::LocalMoveZ(const Ref<Transform>& t, float to, float d) { return AxisTween(t, 2, true, to, d); }
TweenHandle Tweens::Scale(const Ref<Transform>& t, Vector3 to, float duration) {
  Ref<Transform> tr = t;
  return VectorTween([tr] { return tr->localScale(); }, [tr](Vector3 v) { tr->set_localScale(v); },
                     to, duration, t);
}
TweenHandle Tweens::Scale(const Ref<Transform>& t, float to, float duration) {
  return Scale(t, Vector3(to, to, to), duration);
}
TweenHandle Tweens::Rotate(const Ref<Transform>& t, Vector3 toEuler, float duration) {
  Ref<Transform> tr = t;
  auto s = std::make_shared<TweenState>();
  auto from = std::make_shared<Quaternion>();
  Quaternion to = Quaternion::Euler(toEuler);
  s->begin = [tr, from](TweenState&) { *from = tr->rotation(); };
  s->apply = [tr, from, to](float e, float) { tr->set_rotation(Quaternion::SlerpUnclamped(*from, to, e)); };
  return Register(std::move(s), t, duration);
}
TweenHandle Tweens::LocalRotate(const Ref<Transform>& t, Vector3 toEuler, float duration) {
  Ref<Transform> tr = t;
  auto s = std::make_shared<TweenState>();
  auto from = std::make_shared<Quaternion>();
  Quaternion to = Quaternion::Euler(toEuler);
  s->begin = [tr, from](TweenState&) { *from = tr->localRotation(); };
  s->apply = [tr, from, to](float e, float) {
    tr->set_localRotation(Quaternion::SlerpUnclamped(*from, to, e));
  };
  return Register(std::move(s), t, duration);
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
  Ref<Transform> tr = t;
  auto s = std::make_shared<TweenState>();
  auto from = std::make_shared<Vector3>();
  auto offset = std::make_shared<Vector3>();
  auto lastStep = std::make_shared<int>(-1);
  s->begin = [tr, from](TweenState&) { *from = tr->localPosition(); };
  s->apply = [tr, from, offset, lastStep, strength, vibrato](float e, float t) {
    if (t >= 1.0f) {
      tr->set_localPosition(*from);
      return;
    }
    int step = static_cast<int>(t * std::max(vibrato, 1));
    if (step != *lastStep) {
      *lastStep = step;
      *offset = Vector3(Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f),
                        Random::Range(-1.0f, 1.0f)) * strength;
    }
    tr->set_localPosition(*from + *offset * (1.0f - t));
  };
  auto h = Register(std::move(s), t, duration);
  h.SetEase(Ease::Linear);
  return h;
}

TweenHandle Tweens::To(std::function<float()> getter, std::function<void(float)> setter, float to,
                       float duration, const Ref<Object>& target) {
  auto s = std::make_shared<TweenState>();
  auto from = std::make_shared<float>(0.0f);
  auto end = std::make_shared<float>(to);
  s->begin = [getter, from, end](TweenState& st) {
    *from = getter();
    if (st.relative) *end += *from;
  };
  s->apply = [setter, from, end](float e, float) { setter(*from + (*end - *from) * e); };
  return Register(std::move(s), target, duration);
}
TweenHandle Tweens::To(std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                       Vector3 to, float duration, const Ref<Object>& target) {
  return VectorTween(std::move(getter), std::move(setter), to, duration, target);
}
TweenHandle Tweens::To(std::function<Color()> getter, std::function<void(Color)> setter, Color to,
                       float duration, const Ref<Object>& target) {
  auto s = std::make_shared<TweenState>();
  auto from = std::make_shared<Color>();
  s->begin = [getter, from](TweenState&) { *from = getter(); };
  s->apply = [setter, from, to](float e, float) { setter(Color::LerpUnclamped(*from, to, e)); };
  return Register(std::move(s), target, duration);
}

TweenHandle Tweens::DelayedCall(float seconds, std::function<void()> callback,
                                bool ignoreTimeScale) {
  auto s = std::make_shared<TweenState>();
  s->ignoreTimeScale = ignoreTimeScale;
  s->ease = Ease::Linear;
  s->onComplete = std::move(callback);
  return Register(std::move(s), nullptr, std::max(0.0f, seconds));
}

int Tweens::Kill(const Ref<Object>& target, bool complete) {
  const void* key = KeyOf(target.Get());
  if (!key) return 0;
  auto& w = World();
  std::vector<std::shared_ptr<TweenState>> hits;
  for (auto* list : {&w.tweens, &w.added})
    for (auto& s : *list)
      if (s->active && s->key == key) hits.push_back(s);
  for (auto& s : hits) Finish(*s, complete);
  return static_cast<int>(hits.size());
}

int Tweens::KillAll(bool complete) {
  auto& w = World();
  std::vector<std::shared_ptr<TweenState>> all = w.tweens;
  all.insert(all.end(), w.added.begin(), w.added.end());
  int n = 0;
  for (auto& s : all)
    if (s->active) {
      Finish(*s, complete);
      ++n;
    }
  return n;
}

int Tweens::ActiveCount() {
  auto& w = World();
  int n = 0;
  for (auto* list : {&w.tweens, &w.added})
    for (auto& s : *list) n += s->active && TargetAlive(*s);
  return n;
}

}  // namespace tl
