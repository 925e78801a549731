/*
 * Plays named states over time, with cross-fades, timed events and behaviours on the base layer
 * and plain time keeping on extra layers. An animator whose base state needs per-frame calls sits
 * in a shared list that one engine pass advances; otherwise its time is worked out on demand from
 * a shared clock. UpdateListing chooses between the two, so code that changes the state, the
 * transition or the enabled flag settles the elapsed time and then calls it. Playing entries point
 * into the animator's own copies of the states. Play and CrossFade both end in
 * CrossFadeInFixedTime.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/Time.h"

namespace tl {
namespace {

// State shared by all animators. The live list holds raw pointers, so an animator has to take
// itself out before it dies.
struct AnimatorWorld {
  std::vector<Animator*> live;
  double clock = 0.0;  // scaled seconds advanced by the animators' pass
  bool advancing = false;  // while true, animators that leave are nulled, not erased
  bool holes = false;
  int systemId = -1;
  std::uint64_t generation = 0;
  bool resetHooked = false;
};

AnimatorWorld& World() {
  static AnimatorWorld w;
  return w;
}

// Erasing during the pass would shift the entries AdvanceAll is indexing, so a leaving animator
// only blanks its slot and AdvanceAll compacts the list afterwards.
void Unlist(Animator* a) {
  auto& w = World();
  if (!w.advancing) {
    std::erase(w.live, a);
    return;
  }
  for (auto& p : w.live)
    if (p == a) {
      p = nullptr;
      w.holes = true;
    }
}

void AdvanceAll() {
  auto& w = World();
  float dt = Time::deltaTime();
  // The clock moves before any animator does. One that turns lazy inside its own Advance then
  // records a clock that already includes this frame, so the dt that Tick has added is not counted
  // a second time.
  w.clock += dt;
  // An event handler may enable or disable animators: those that leave are nulled during the
  // pass, those that join are appended and advance from the next frame.
  w.advancing = true;
  // The count is fixed up front so that animators appended by handlers wait a frame. Access is by
  // index because such an append may reallocate the vector.
  std::size_t n = w.live.size();
  for (std::size_t i = 0; i < n; ++i) {
    Animator* a = w.live[i];
    if (!a) continue;
    // A std::exception from one animator's handlers is logged here, so the remaining animators
    // still advance and the advancing flag is still cleared.
    try {
      a->Advance(dt * a->speed);
    } catch (const std::exception& e) {
      Debug::LogError(a->TypeName() + ".Advance: " + e.what());
    }
  }
  w.advancing = false;
  if (w.holes) {
    std::erase(w.live, nullptr);
    w.holes = false;
  }
}

void EnsureSystem() {
  auto& w = World();
  // The listener is added once and stays; on a reset it empties the registry and sets systemId to
  // -1, which makes the next call register the pass again.
  if (!w.resetHooked) {
    w.resetHooked = true;
    Engine::AddResetListener([] {
      World().live.clear();
      World().clock = 0.0;
      World().systemId = -1;
    });
  }
  Engine& engine = Engine::Instance();
  // A changed engine generation also forces a new registration, since the stored id belongs to the
  // earlier one.
  if (w.systemId < 0 || w.generation != engine.generation()) {
    w.generation = engine.generation();
    w.systemId = engine.AddSystem(EnginePhase::AfterUpdate, "Animators", AdvanceAll, 50);
  }
}

}  // namespace

bool AnimatorStateInfo::IsName(std::string_view name) const {
  return Animator::StringToHash(name) == shortNameHash;
}

AnimatorState& AnimatorController::AddState(std::string_view name, float lengthSeconds, bool loop) {
  AnimatorState s;
  s.name = std::string(name);
  s.hash = Animator::StringToHash(name);
  s.fullPathHash = Animator::StringToHash("Base Layer." + s.name);
  // A length of zero or less becomes 1 second, because InfoOf and Tick divide by it.
  s.length = lengthSeconds > 0.0f ? lengthSeconds : 1.0f;
  s.loop = loop;
  states_.push_back(std::move(s));
  // The first state added becomes the default until SetDefaultState names another.
  if (states_.size() == 1) defaultHash_ = states_.front().hash;
  return states_.back();
}

const AnimatorState* AnimatorController::FindState(int hash) const {
  for (auto& s : states_)
    if (s.hash == hash) return &s;
  return nullptr;
}
AnimatorState* AnimatorController::FindState(int hash) {
  for (auto& s : states_)
    if (s.hash == hash) return &s;
  return nullptr;
}
void AnimatorController::SetDefaultState(std::string_view name) {
  // Only the hash is stored, so the state may be added later. If none matches when an animator
  // starts, no state is entered.
  defaultHash_ = Animator::StringToHash(name);
}

int AnimatorController::AddLayer(std::string_view name) {
  if (name.empty()) throw std::invalid_argument("AnimatorController.AddLayer: empty layer name");
  if (name == kBaseLayerName ||
      std::any_of(layers_.begin(), layers_.end(), [&](auto& l) { return l.name == name; }))
    throw std::invalid_argument("AnimatorController.AddLayer: layer \"" + std::string(name) +
                                "\" exists");
  layers_.push_back(AnimatorControllerLayer{std::string(name), {}, 0});
  // Index 0 is the base layer, which is not in layers_. The first extra layer therefore gets index
  // 1 and is stored at position 0, hence the "layer - 1" wherever layers_ is indexed.
  return static_cast<int>(layers_.size());
}

AnimatorState& AnimatorController::AddState(int layer, std::string_view name, float lengthSeconds,
                                            bool loop) {
  if (layer == 0) return AddState(name, lengthSeconds, loop);
  if (layer < 0 || layer > static_cast<int>(layers_.size()))
    throw std::out_of_range("AnimatorController.AddState: no layer " + std::to_string(layer));
  AnimatorControllerLayer& l = layers_[static_cast<std::size_t>(layer - 1)];
  AnimatorState s;
  s.name = std::string(name);
  s.hash = Animator::StringToHash(name);
  s.fullPathHash = Animator::StringToHash(l.name + "." + s.name);
  s.length = lengthSeconds > 0.0f ? lengthSeconds : 1.0f;
  s.loop = loop;
  l.states.push_back(std::move(s));
  if (l.states.size() == 1) l.defaultHash = l.states.front().hash;
  return l.states.back();
}

void AnimatorController::SetDefaultState(int layer, std::string_view name) {
  if (layer == 0) return SetDefaultState(name);
  if (layer < 0 || layer > static_cast<int>(layers_.size()))
    throw std::out_of_range("AnimatorController.SetDefaultState: no layer " +
                            std::to_string(layer));
  layers_[static_cast<std::size_t>(layer - 1)].defaultHash = Animator::StringToHash(name);
}

std::string AnimatorController::layerName(int layer) const {
  if (layer == 0) return kBaseLayerName;
  if (layer < 0 || layer > static_cast<int>(layers_.size())) return {};
  return layers_[static_cast<std::size_t>(layer - 1)].name;
}

void AnimatorController::AddParameter(std::string_view name, AnimatorParameterKind kind,
                                      float defaultFloat, int defaultInt, bool defaultBool) {
  AnimatorControllerParameter p{std::string(name), Animator::StringToHash(name), kind,
                                defaultFloat, defaultInt, defaultBool};
  // Declaring a name again replaces the earlier declaration in place, kind included.
  for (auto& q : parameters_)
    if (q.nameHash == p.nameHash) {
      q = std::move(p);
      return;
    }
  parameters_.push_back(std::move(p));
}

// FNV-1a, folded to a signed 32-bit value.
int Animator::StringToHash(std::string_view name) {
  std::uint32_t h = 2166136261u;
  // The unsigned char matters: a signed one would sign-extend bytes from 0x80 up and flip the high
  // bits of the hash. The multiplication wraps modulo 2^32; "a" gives 0xE40C292C, which is
  // -468965076 as an int.
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

Animator::Animator() = default;

Animator::Animator(const Animator& other)
    : MonoBehaviour(other), keepAnimatorStateOnDisable(other.keepAnimatorStateOnDisable),
      speed(other.speed), controller_(other.controller_), params_(other.params_) {
  // The playing position is not taken over, because its pointers lead into the source's own
  // states_. Behaviours are cloned so that the two animators do not share them.
  states_ = other.states_;
  for (auto& s : states_)
    for (auto& b : s.behaviours)
      if (b) b = b->Clone();
}

namespace {

// The behaviours of a state that want a call every frame.
bool NeedsUpdates(const AnimatorState& s, bool finished) {
  // A behaviour is told whether its state is held at its end, so it can ask for calls while
  // playing and give them up afterwards.
  for (const auto& b : s.behaviours)
    if (b && b->UpdatesEveryFrame(finished)) return true;
  return false;
}

}  // namespace

Animator::~Animator() {
  if (listed_) Unlist(this);
}

// Swaps in a controller and starts its default state at once, enabled or not. The states being
// dropped get no OnStateExit.
void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
  controller_ = std::move(controller);
  states_.clear();
  if (controller_) {
    states_ = controller_->states();
    for (auto& s : states_) {
      s.fullPathHash = StringToHash("Base Layer." + s.name);
      for (auto& b : s.behaviours)
        if (b) b = b->Clone();
    }
  }
  // Both entries pointed into the old states_, so they are cleared before anything can read them.
  current_ = {};
  next_ = {};
  inTransition_ = false;
  started_ = false;
  lazy_ = false;
  layers_.clear();
  // Values already set under a declared name survive the change of controller; only missing ones
  // get their defaults.
  SeedParameters(false);
  EnsureStarted();
}

// With overwrite false, present values are kept; with true, declared parameters go back to their
// defaults. Values set under undeclared hashes stay either way, and a trigger starts unset
// whatever its declaration says.
void Animator::SeedParameters(bool overwrite) {
  if (!controller_) return;
  for (const AnimatorControllerParameter& p : controller_->parameters()) {
    if (!overwrite && params_.count(p.nameHash)) continue;
    switch (p.kind) {
      case AnimatorParameterKind::Float: params_[p.nameHash] = p.defaultFloat; break;
      case AnimatorParameterKind::Int: params_[p.nameHash] = p.defaultInt; break;
      case AnimatorParameterKind::Bool: params_[p.nameHash] = p.defaultBool; break;
      case AnimatorParameterKind::Trigger: params_[p.nameHash] = false; break;
    }
  }
}

void Animator::StartLayers() {
  layers_.clear();
  if (!controller_) return;
  // Reserving keeps the layers in place while the list fills. Each current entry points into its
  // own layer's states, and a copy made on growth would leave it pointing at the old ones.
  layers_.reserve(controller_->extraLayers().size());
  for (const AnimatorControllerLayer& src : controller_->extraLayers()) {
    ExtraLayer l;
    l.name = src.name;
    l.states = src.states;
    l.defaultHash = src.defaultHash;
    l.clock = World().clock;
    layers_.push_back(std::move(l));
    // The default is looked up in the stored layer rather than in the local l, whose states have
    // been moved away.
    ExtraLayer& back = layers_.back();
    for (const AnimatorState& st : back.states)
      if (st.hash == back.defaultHash) back.current = {&st, 0.0f};
  }
}

// Adds the clock time since the last settle to each extra layer. While the animator is not live
// only the clock mark moves, so disabled time is dropped.
void Animator::SettleLayers() {
  double now = World().clock;
  for (ExtraLayer& l : layers_) {
    if (live_ && l.current.state) l.current.time += static_cast<float>((now - l.clock) * speed);
    l.clock = now;
  }
}

void Animator::PlayOnLayer(ExtraLayer& l, const AnimatorState& s, float time) {
  // Settling first brings l.clock up to now; otherwise the time the old state had been playing
  // would be added to the new one.
  SettleLayers();
  l.current = {&s, std::max(0.0f, time)};
}

void Animator::Rebind() {
  // Back to the start, as a newly made animator: default states at time 0, declared parameters
  // at their defaults.
  current_ = {};
  next_ = {};
  inTransition_ = false;
  transitionElapsed_ = 0.0f;
  started_ = false;
  lazy_ = false;
  heldAtEnd_ = false;
  layers_.clear();
  // Clearing started_ above lets the next EnsureStarted enter the default state again, with these
  // values in place.
  SeedParameters(true);
}

// Matches either the short name's hash or that of the path with its layer prefix.
AnimatorState* Animator::LocalState(int hash) {
  for (auto& s : states_)
    if (s.hash == hash || s.fullPathHash == hash) return &s;
  return nullptr;
}

void Animator::EnsureStarted() {
  if (started_ || !controller_) return;
  // Set before Enter, whose behaviours may call back into methods that begin with EnsureStarted;
  // otherwise the start would recurse.
  started_ = true;
  if (auto* s = LocalState(controller_->defaultStateHash())) Enter(current_, s, 0.0f);
  StartLayers();
  UpdateListing();
}

float Animator::LazyDelta() const {
  // For example, lazy since clock 10.0, with the clock now at 12.5 and speed 2, gives 5 seconds
  // still to be added.
  return lazy_ ? static_cast<float>((World().clock - lazyClock_) * speed) : 0.0f;
}

void Animator::Settle() {
  if (!lazy_) return;
  current_.time += LazyDelta();
  // Moving the mark forward keeps the same span from being added again by the next Settle.
  lazyClock_ = World().clock;
}

// Puts the animator in one of three modes: not live (neither listed nor lazy), listed (ticked by
// the pass) or lazy (time read from the clock). Ticks are needed during a transition, for a state
// with events, or for behaviours that ask for updates.
void Animator::UpdateListing() {
  bool needsTicks = inTransition_ ||
                    (current_.state && (!current_.state->events.empty() ||
                                        NeedsUpdates(*current_.state, heldAtEnd_)));
  if (!live_) {
    // Settle has to come before lazy_ is cleared, since it does nothing once the flag is off and
    // the elapsed time would be lost.
    Settle();
    lazy_ = false;
    if (listed_) Unlist(this);
    listed_ = false;
    return;
  }
  if (needsTicks) {
    Settle();
    lazy_ = false;
    if (!listed_) World().live.push_back(this);
    listed_ = true;
  } else {
    // The mark is set only on entering lazy mode; resetting it on a repeated call would discard
    // time not yet settled.
    if (!lazy_) {
      lazy_ = true;
      lazyClock_ = World().clock;
    }
    if (listed_) Unlist(this);
    listed_ = false;
  }
}

void Animator::OnEnable() {
  EnsureSystem();
  if (wasDisabled_ && !keepAnimatorStateOnDisable) Rebind();
  wasDisabled_ = false;
  // Restarting the marks here keeps the time spent disabled out of the extra layers.
  for (ExtraLayer& l : layers_) l.clock = World().clock;
  live_ = true;
  EnsureStarted();
  // EnsureStarted returns early for an animator that has already started, so the listing is
  // updated here as well.
  UpdateListing();
}

void Animator::OnDisable() {
  // Must run while live_ is still true, or the time played since the last settle would not be
  // added.
  SettleLayers();
  live_ = false;
  wasDisabled_ = true;
  UpdateListing();
}

AnimatorStateInfo Animator::InfoOf(const Playing& p) const {
  AnimatorStateInfo info;
  if (!p.state) return info;
  info.shortNameHash = p.state->hash;
  info.fullPathHash = p.state->fullPathHash;
  info.length = p.state->length;
  info.loop = p.state->loop;
  // The whole part counts finished loops: 5 seconds into a looping 2-second state gives 2.5,
  // halfway through the third round. A state that does not loop stops at 1.
  float n = p.time / p.state->length;
  info.normalizedTime = p.state->loop ? n : std::min(n, 1.0f);
  return info;
}

// Starts a state in the given slot, current_ or next_, and tells its behaviours. The state must
// not be null.
void Animator::Enter(Playing& p, const AnimatorState* state, float time) {
  p.state = state;
  p.time = time;
  heldAtEnd_ = false;
  AnimatorStateInfo info = InfoOf(p);
  for (auto& b : state->behaviours)
    if (b) b->OnStateEnter(*this, info, 0);
}

int Animator::ResolveLayer(int layer, int stateHash) const {
  // A negative layer means the first one that has the state. When none has it the answer is 0, so
  // the caller's base-layer lookup reports the missing state.
  if (layer < 0) {
    if (HasState(0, stateHash)) return 0;
    for (int i = 1; i < layerCount(); ++i)
      if (HasState(i, stateHash)) return i;
    return 0;
  }
  return layer;
}

const AnimatorState* Animator::StateOn(int layer, int hash) const {
  if (layer == 0) {
    for (auto& s : states_)
      if (s.hash == hash || s.fullPathHash == hash) return &s;
    return nullptr;
  }
  if (layer < 0 || layer >= layerCount()) return nullptr;
  for (auto& s : layers_[static_cast<std::size_t>(layer - 1)].states)
    if (s.hash == hash || s.fullPathHash == hash) return &s;
  return nullptr;
}

void Animator::CrossFadeInFixedTime(int stateHash, float durationSeconds, int layer,
                                    float fixedTimeOffset) {
  EnsureStarted();
  layer = ResolveLayer(layer, stateHash);
  if (layer >= layerCount()) {
    Debug::LogWarning("Animator.CrossFadeInFixedTime: Invalid Layer Index '" +
                      std::to_string(layer) + "'");
    return;
  }
  if (layer > 0) {
    const AnimatorState* s = StateOn(layer, stateHash);
    if (!s) {
      Debug::LogWarning("Animator.CrossFadeInFixedTime: State could not be found");
      return;
    }
    // Extra layers do not blend: the duration is ignored and the state starts at once at the
    // offset.
    PlayOnLayer(layers_[static_cast<std::size_t>(layer - 1)], *s, fixedTimeOffset);
    return;
  }
  AnimatorState* target = LocalState(stateHash);
  if (!target) {
    Debug::LogWarning("Animator.CrossFadeInFixedTime: State could not be found");
    return;
  }
  // Brings a lazy current_.time up to date before it is reported to behaviours or ticked.
  Settle();
  // The destructor updates the listing on each return path below, after the new state or
  // transition is in place.
  struct Relist {
    Animator* a;
    ~Relist() { a->UpdateListing(); }
  } relist{this};
  if (durationSeconds <= 0.0f || !current_.state) {
    // Switch at once: the state being left (and a pending target) exit first.
    if (inTransition_ && next_.state) {
      AnimatorStateInfo ni = InfoOf(next_);
      for (auto& b : next_.state->behaviours)
        if (b) b->OnStateExit(*this, ni, 0);
    }
    if (current_.state) {
      AnimatorStateInfo ci = InfoOf(current_);
      for (auto& b : current_.state->behaviours)
        if (b) b->OnStateExit(*this, ci, 0);
    }
    // Cleared before Enter, whose behaviours may call back into this animator and would otherwise
    // find the old target still pending.
    inTransition_ = false;
    next_ = {};
    Enter(current_, target, std::max(0.0f, fixedTimeOffset));
    return;
  }
  if (inTransition_ && next_.state) {
    // A new cross-fade interrupts the running one: its target becomes the state being left.
    AnimatorStateInfo ci = InfoOf(current_);
    for (auto& b : current_.state->behaviours)
      if (b) b->OnStateExit(*this, ci, 0);
    // The copied entry keeps its time, so the former target plays on from where it was while the
    // new blend starts from zero.
    current_ = next_;
  }
  inTransition_ = true;
  transitionDuration_ = durationSeconds;
  transitionElapsed_ = 0.0f;
  Enter(next_, target, std::max(0.0f, fixedTimeOffset));
}

void Animator::CrossFadeInFixedTime(std::string_view stateName, float durationSeconds, int layer) {
  CrossFadeInFixedTime(StringToHash(stateName), durationSeconds, layer);
}

void Animator::CrossFade(int stateHash, float normalizedDuration, int layer) {
  EnsureStarted();
  const AnimatorState* s = StateOn(ResolveLayer(layer, stateHash), stateHash);
  // The duration is a fraction of the target's length: 0.25 of a 2-second state is 0.5 seconds. An
  // unknown state counts as 1 second, and the call below logs it.
  float len = s ? s->length : 1.0f;
  CrossFadeInFixedTime(stateHash, normalizedDuration * len, layer);
}

void Animator::Play(int stateHash, int layer, float normalizedTime) {
  EnsureStarted();
  const AnimatorState* s = StateOn(ResolveLayer(layer, stateHash), stateHash);
  float len = s ? s->length : 1.0f;
  // A zero duration makes this an immediate switch. A normalizedTime of 0.5 in a 2-second state
  // starts it at 1 second.
  CrossFadeInFixedTime(stateHash, 0.0f, layer, normalizedTime * len);
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  Play(StringToHash(stateName), layer, normalizedTime);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (layer > 0) {
    if (layer >= layerCount()) return {};
    const ExtraLayer& l = layers_[static_cast<std::size_t>(layer - 1)];
    // Works on a copy, so a const query leaves the stored time and its clock mark alone.
    Playing p = l.current;
    if (live_) p.time += static_cast<float>((World().clock - l.clock) * speed);
    return InfoOf(p);
  }
  if (layer < 0) return {};
  if (!lazy_) return InfoOf(current_);
  Playing p = current_;
  p.time += LazyDelta();
  return InfoOf(p);
}
AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  return inTransition_ && layer == 0 ? InfoOf(next_) : AnimatorStateInfo{};
}
bool Animator::IsInTransition(int layer) const { return layer == 0 && inTransition_; }
bool Animator::HasState(int layer, int stateHash) const { return StateOn(layer, stateHash) != nullptr; }

std::string Animator::GetLayerName(int layer) const {
  if (layer == 0) return AnimatorController::kBaseLayerName;
  if (layer < 0 || layer >= layerCount()) return {};
  return layers_[static_cast<std::size_t>(layer - 1)].name;
}

int Animator::GetLayerIndex(std::string_view layerName) const {
  if (layerName == AnimatorController::kBaseLayerName) return 0;
  for (std::size_t i = 0; i < layers_.size(); ++i)
    if (layers_[i].name == layerName) return static_cast<int>(i) + 1;
  return -1;
}

// Fires the events in the half-open range from fromNorm up to but excluding toNorm, so an event on
// the border of two ticks fires once. In a looping state going from 0.9 to 1.2, an event at 0.1 is
// skipped for base 0 and fires for base 1, at 1.1.
void Animator::FireEvents(const AnimatorState& s, float fromNorm, float toNorm) {
  if (s.events.empty() || toNorm <= fromNorm) return;
  auto go = gameObject();
  if (!go) return;
  auto handlers = go->GetComponents<MonoBehaviour>();
  // Events at normalised time e fire when the state's time passes e + k for loop count k.
  float loopStart = std::floor(fromNorm);
  for (float base = loopStart; base < toNorm; base += 1.0f) {
    for (auto& e : s.events) {
      float at = base + e.time;
      if (at < fromNorm || at >= toNorm) continue;
      // Past its end a state that does not loop has fromNorm 1, so base starts at 1. Without this
      // check an event at time 0 would land on 1.0 and fire again.
      if (!s.loop && base > 0.0f) continue;
      bool handled = false;
      for (auto& h : handlers) {
        // An earlier event's handler may have destroyed this component since the list was taken.
        if (!h) continue;
        if (auto* r = dynamic_cast<IAnimationEventHandler*>(h.Get())) {
          try {
            // The |= does not short-circuit, so later handlers still get the event after one has
            // accepted it.
            handled |= r->OnAnimationEvent(e);
          } catch (const std::exception& ex) {
            Debug::LogError(h->TypeName() + "." + e.functionName + ": " + ex.what());
            // A handler that threw still counts as a receiver, which avoids a second, misleading
            // warning.
            handled = true;
          }
        }
      }
      if (!handled)
        Debug::LogWarning("AnimationEvent '" + e.functionName + "' has no receiver on " + go->name());
    }
    if (!s.loop) break;
  }
}

void Animator::Tick(Playing& p, float dt, bool fireEvents) {
  if (!p.state || dt <= 0.0f) return;
  float before = p.time / p.state->length;
  p.time += dt;
  float after = p.time / p.state->length;
  if (!p.state->loop) {
    before = std::min(before, 1.0f);
    // The small excess over 1 puts an event at exactly 1.0 inside the half-open range of the tick
    // that passes the end.
    after = std::min(after, 1.0f + 1e-6f);
  }
  if (fireEvents) FireEvents(*p.state, before, after);
}

void Animator::Advance(float deltaSeconds) {
  EnsureStarted();
  if (!current_.state) return;
  Settle();
  const AnimatorState* cur = current_.state;
  // During a transition the state being left keeps moving but fires no events; those of the target
  // do fire.
  Tick(current_, deltaSeconds, !inTransition_);
  if (inTransition_) {
    Tick(next_, deltaSeconds, true);
    transitionElapsed_ += deltaSeconds;
    if (transitionElapsed_ >= transitionDuration_) {
      AnimatorStateInfo ci = InfoOf(current_);
      for (auto& b : cur->behaviours)
        if (b) b->OnStateExit(*this, ci, 0);
      // The target keeps the time it gained during the blend. Its OnStateEnter already ran when
      // the transition began, so only the old state's exit is reported here.
      current_ = next_;
      next_ = {};
      inTransition_ = false;
      UpdateListing();
    }
  }
  if (current_.state && !current_.state->behaviours.empty()) {
    AnimatorStateInfo info = InfoOf(current_);
    for (auto& b : current_.state->behaviours)
      if (b) b->OnStateUpdate(*this, info, 0);
    // A state that does not loop holds still at its end: its behaviours may need no more calls.
    if (listed_ && !inTransition_ && current_.state && !current_.state->loop &&
        current_.time >= current_.state->length) {
      // NeedsUpdates now sees the state as finished, so the animator can leave the list if the
      // state has no events either. Enter clears the flag.
      heldAtEnd_ = true;
      UpdateListing();
    }
  }
}

// Stores the value under any hash, declared or not, and replaces a value of another kind. The
// getters return 0 or false when the hash is missing or holds another kind.
void Animator::SetInteger(int hash, int value) { params_[hash] = value; }
int Animator::GetInteger(int hash) const {
  auto it = params_.find(hash);
  return it != params_.end() && std::holds_alternative<int>(it->second) ? std::get<int>(it->second) : 0;
}
void Animator::SetFloat(int hash, float value) { params_[hash] = value; }
float Animator::GetFloat(int hash) const {
  auto it = params_.find(hash);
  return it != params_.end() && std::holds_alternative<float>(it->second) ? std::get<float>(it->second)
                                                                          : 0.0f;
}
void Animator::SetBool(int hash, bool value) { params_[hash] = value; }
bool Animator::GetBool(int hash) const {
  auto it = params_.find(hash);
  return it != params_.end() && std::holds_alternative<bool>(it->second) && std::get<bool>(it->second);
}
void Animator::SetTrigger(int hash) { params_[hash] = true; }
void Animator::ResetTrigger(int hash) { params_[hash] = false; }
// A trigger is stored as a plain bool, so reading it does not reset it; it stays set until
// ResetTrigger or another write.
bool Animator::GetTrigger(int hash) const { return GetBool(hash); }

}  // namespace tl
