/*
 * Runs particle effects on the CPU: a step ages, moves and removes the live particles, then spawns
 * new ones from bursts and a steady rate. Update passes the frame time to Simulate, while Play
 * resets the clock, the carry and the random generator and turns emission on. Particles are
 * created in EmitAt; both it and the death branch of Simulate call FireSubEmitters, which in turn
 * calls EmitAt on other systems. Trails that outlive their particle move to orphans_ and stay
 * there until their points have aged out. The renderer code at the end turns particles and trails
 * into one box.
 */
#include "platform/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace tl {

namespace {
constexpr float kGravity = 9.81f;
constexpr int kMaxSubEmitDepth = 4;  // sub-emitters that start each other stop here
int subEmitDepth = 0;                // nesting of sub-emitter calls (the engine runs on one thread)
}  // namespace

MinMaxCurve MinMaxCurve::Between(float lo, float hi) {
  MinMaxCurve c;
  c.mode = ParticleSystemCurveMode::TwoConstants;
  c.constantMin = lo;
  c.constantMax = hi;
  return c;
}

MinMaxCurve MinMaxCurve::OfCurve(AnimationCurve curve) {
  MinMaxCurve c;
  c.mode = ParticleSystemCurveMode::Curve;
  c.curve = std::move(curve);
  return c;
}

MinMaxCurve MinMaxCurve::BetweenCurves(AnimationCurve lo, AnimationCurve hi) {
  MinMaxCurve c;
  c.mode = ParticleSystemCurveMode::TwoCurves;
  c.curveMin = std::move(lo);
  c.curve = std::move(hi);
  return c;
}

// `random` is the blend between the two limits, not a draw made here, so the same value gives the
// same result. Limits 2 and 6 with random 0.25 give 2 + 4 * 0.25 = 3.
float MinMaxCurve::Evaluate(float t, float random) const {
  switch (mode) {
    case ParticleSystemCurveMode::Constant:
      return constant;
    case ParticleSystemCurveMode::Curve:
      return curve.Evaluate(t);
    case ParticleSystemCurveMode::TwoCurves: {
      float lo = curveMin.Evaluate(t), hi = curve.Evaluate(t);
      return lo + (hi - lo) * random;
    }
    case ParticleSystemCurveMode::TwoConstants:
      return constantMin + (constantMax - constantMin) * random;
  }
  return constant;
}

// The highest key value, not the highest interpolated one. The search starts at 0, so a curve with
// no keys or with negative keys only gives 0.
float CurveMaximum(const AnimationCurve& curve) {
  float m = 0.0f;
  for (const Keyframe& k : curve.keys()) m = std::max(m, k.value);
  return m;
}

void ParticleSystem::Awake() {
  if (main.playOnAwake) Play();
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

void ParticleSystem::Play() {
  // The mask keeps the seed within 31 bits, so the cast to int stays non-negative. With a fixed
  // seed each Play restarts the same random sequence.
  rng_ = useAutoRandomSeed ? PseudoRandom() : PseudoRandom(static_cast<int>(randomSeed & 0x7fffffffu));
  time_ = 0.0f;
  rateCarry_ = 0.0f;
  playing_ = true;
  emitting_ = true;
}

// Without `clear`, particles in flight go on moving and dying in later Simulate calls; only
// emission ends.
void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  emitting_ = false;
  if (clear) Clear();
}

void ParticleSystem::Clear() {
  particles_.clear();
  orphans_.clear();
}

void ParticleSystem::Emit(int count) {
  Ref<Transform> t = transform();
  EmitAt(count, t ? t->position() : Vector3());
}

float ParticleSystem::Random01() { return static_cast<float>(rng_.NextDouble()); }

void ParticleSystem::EmitAt(int count, Vector3 origin) {
  float duration = main.duration > 0.0f ? main.duration : 0.0f;
  // Position in the cycle, 0 to 1: time 7 with duration 5 leaves 2, so 0.4. Without a positive
  // duration the curves are read at 0.
  float tn = duration > 0.0f ? std::clamp(std::fmod(time_, duration) / duration, 0.0f, 1.0f) : 0.0f;
  // The size is read again on each pass because a birth sub-emitter may lead back to this system
  // and add particles during the loop.
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < main.maxParticles; ++i) {
    Particle p;
    p.position = origin;
    // A uniform direction on the unit sphere.
    float z = Random01() * 2.0f - 1.0f;
    float a = Random01() * 6.2831855f;
    // Radius of the sphere's circle at height z: z = 0.6 gives 0.8.
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    // A random number is drawn even when the curve is constant, so switching a property's mode
    // does not shift the sequence for the others.
    float speed = main.startSpeed.Evaluate(tn, Random01());
    p.velocity = Vector3(r * std::cos(a), r * std::sin(a), z) * speed;
    p.startLifetime = std::max(0.0f, main.startLifetime.Evaluate(tn, Random01()));
    p.remainingLifetime = p.startLifetime;
    p.startSize = main.startSize.Evaluate(tn, Random01());
    p.size = p.startSize;
    p.startColor = main.startColor;
    p.color = colorOverLifetime.enabled ? colorOverLifetime.from * main.startColor : main.startColor;
    if (trails.enabled) {
      p.trailLifetime = std::max(0.0f, trails.lifetime.Evaluate(tn, Random01()));
      p.trail.push_back({origin, 0.0f});
    }
    // Stored before the sub-emitters run, so that particles they add to this system count against
    // the same limit.
    particles_.push_back(p);
    FireSubEmitters(ParticleSystemSubEmitterType::Birth, origin);
  }
}

void ParticleSystem::FireSubEmitters(ParticleSystemSubEmitterType type, Vector3 at) {
  if (!subEmitters.enabled || subEmitDepth >= kMaxSubEmitDepth) return;
  // Raised for the loop and lowered after it, so the count measures nesting and not the number of
  // sub-emitters side by side.
  ++subEmitDepth;
  for (const ParticleSubEmitter& s : subEmitters.emitters) {
    ParticleSystem* sub = s.system.Get();
    if (s.type != type || !sub) continue;
    // A sub-emitter emits its bursts (at least one particle) where the particle was born or died.
    int n = 0;
    // Burst times play no part here: bursts of 3 and 5 give 8 particles at once.
    for (const ParticleBurst& b : sub->emission.bursts) n += std::max(0, b.count);
    sub->EmitAt(std::max(1, n), at);
  }
  --subEmitDepth;
}

namespace {

// Ages the points and drops those older than `lifetime` (oldest first in the list).
void AgeTrail(std::vector<TrailPoint>& points, float seconds, float lifetime) {
  for (TrailPoint& t : points) t.age += seconds;
  // Points are appended with age 0 and aged together, so the ages never rise along the list and
  // the scan can stop at the first young point.
  std::size_t old = 0;
  while (old < points.size() && points[old].age > lifetime) ++old;
  if (old) points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(old));
}

}  // namespace

void ParticleSystem::AdvanceTrail(Particle& p, float seconds) {
  AgeTrail(p.trail, seconds, p.trailLifetime);
  const float minStep = std::max(0.0f, trails.minVertexDistance);
  // Squares are compared to avoid a root. With a minimum distance of 0 each step adds a point.
  if (p.trail.empty() || (p.position - p.trail.back().position).sqrMagnitude() >= minStep * minStep)
    p.trail.push_back({p.position, 0.0f});
}

void ParticleSystem::Simulate(float seconds) {
  // Written as a negation so that NaN is rejected too.
  if (!(seconds > 0.0f)) return;
  for (std::size_t i = 0; i < orphans_.size();) {
    AgeTrail(orphans_[i].points, seconds, orphans_[i].lifetime);
    if (orphans_[i].points.empty()) {
      // The order of orphans does not matter, so the last one fills the gap, and i stays put to
      // look at it next.
      orphans_[i] = std::move(orphans_.back());
      orphans_.pop_back();
    } else {
      ++i;
    }
  }
  // Ageing and motion of the live particles first, so that new ones start where they are born.
  const float fall = kGravity * main.gravityModifier * seconds;
  for (std::size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.remainingLifetime -= seconds;
    if (p.remainingLifetime <= 0.0f) {
      // Copied out because the slot is overwritten or popped before the death sub-emitters need
      // the place.
      Vector3 at = p.position;
      if (trails.enabled && !trails.dieWithParticles && p.trail.size() > 0) {
        p.trail.push_back({p.position, 0.0f});
        Color c = trails.inheritParticleColor ? p.color * trails.colorOverTrail : trails.colorOverTrail;
        // Width and colour are fixed at death, since no particle is left to drive them.
        orphans_.push_back({std::move(p.trail), p.trailLifetime, p.size * trails.widthOverTrail, c});
      }
      if (i + 1 != particles_.size()) particles_[i] = std::move(particles_.back());
      particles_.pop_back();
      // Comes after the removal because a sub-emitter may grow particles_ and leave `p` dangling.
      // i is not raised, so the particle moved into this slot gets its step as well.
      FireSubEmitters(ParticleSystemSubEmitterType::Death, at);
      continue;
    }
    // Velocity changes first and the move uses the new value: with a gravity modifier of 1 and a
    // step of 0.1, velocity.y drops by 0.981 before the particle moves.
    p.velocity.y -= fall;
    p.position = p.position + p.velocity * seconds;
    // Runs from 0 at birth to 1 at death: a lifetime of 4 with 1 left gives 0.75.
    float age = p.startLifetime > 0.0f ? 1.0f - p.remainingLifetime / p.startLifetime : 1.0f;
    if (colorOverLifetime.enabled) {
      Color c = Color::Lerp(colorOverLifetime.from, colorOverLifetime.to, age);
      p.color = c * p.startColor;
    }
    if (sizeOverLifetime.enabled) p.size = p.startSize * sizeOverLifetime.size.Evaluate(age);
    if (trails.enabled) AdvanceTrail(p, seconds);
    ++i;
  }
  if (!emitting_) return;

  const float duration = main.duration > 0.0f ? main.duration : 0.0f;
  float from = time_;
  float to = time_ + seconds;
  // A one-shot system emits only up to its end: duration 5, time 4.9 and a step of 0.2 leave the
  // window 4.9 to 5.
  if (!main.loop && to >= duration) to = duration;
  // Bursts whose time in a cycle falls in [from, to) of this step.
  if (emission.enabled && duration > 0.0f) {
    for (const ParticleBurst& b : emission.bursts) {
      float bt = std::clamp(b.time, 0.0f, duration);
      // Starts in the cycle that holds `from`, so the first candidate may lie in the past.
      // Duration 5, burst at 1 and window 9.9 to 11.2 try 6, which is skipped, then 11, which
      // fires. A step longer than a cycle fires the burst once per cycle.
      for (float at = std::floor(from / duration) * duration + bt; at < to; at += duration) {
        if (at >= from) EmitAt(b.count, transform() ? transform()->position() : Vector3());
        if (!main.loop) break;
      }
    }
  }
  if (emission.enabled) {
    float tn = duration > 0.0f ? std::fmod(from, duration) / duration : 0.0f;
    // Fractions of a particle carry over: rate 10 with steps of 0.25 gives 2.5, so 2 now with 0.5
    // kept, and 3 in the next step.
    rateCarry_ += std::max(0.0f, emission.rateOverTime.Evaluate(tn, Random01())) * (to - from);
    int n = static_cast<int>(rateCarry_);
    rateCarry_ -= static_cast<float>(n);
    if (n > 0) Emit(n);
  }
  time_ = time_ + seconds;
  if (!main.loop && time_ >= duration) {
    emitting_ = false;
    playing_ = !particles_.empty();
  }
}

}  // namespace tl

namespace tl {

Bounds ParticleSystemRenderer::bounds() const {
  const ParticleSystem* ps = nullptr;
  if (const GameObject* go = gameObjectPtr()) ps = go->GetComponent<ParticleSystem>().Get();
  if (!ps || (ps->particles().empty() && ps->orphanTrails().empty())) return Renderer::bounds();
  bool any = false;
  Bounds b;
  auto add = [&](Vector3 p, float r) {
    Bounds one(p, Vector3(r, r, r));
    // The first box is taken as it is; growing the default-made one would mix its own place into
    // the result.
    if (any) b.Encapsulate(one); else b = one;
    any = true;
  };
  for (const Particle& p : ps->particles()) {
    add(p.position, std::fabs(p.size));
    for (const TrailPoint& t : p.trail) add(t.position, std::fabs(p.size));
  }
  for (const ParticleTrail& t : ps->orphanTrails())
    for (const TrailPoint& q : t.points) add(q.position, std::fabs(t.width));
  return b;
}

}  // namespace tl
