#pragma once
// Particle systems simulated on the CPU in scaled time. A system emits particles at a rate and
// in timed bursts over its duration (looping or once); each particle gets a start lifetime,
// speed, size and colour, falls with gravity and may start other systems when it is born or
// dies. With `useAutoRandomSeed` off, a system replays exactly from `randomSeed`.
#include <cstdint>
#include <vector>

#include "platform/core/MonoBehaviour.h"
#include "platform/core/Random.h"
#include "platform/core/Ref.h"
#include "platform/math/AnimationCurve.h"
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/render/Renderer.h"

namespace tl {

enum class ParticleSystemCurveMode { Constant = 0, Curve = 1, TwoCurves = 2, TwoConstants = 3 };

// A value that is a constant, a curve over the system's normalised time, or random between two
// constants or two curves.
struct MinMaxCurve {
  ParticleSystemCurveMode mode = ParticleSystemCurveMode::Constant;
  float constant = 0.0f;
  float constantMin = 0.0f;
  float constantMax = 0.0f;
  AnimationCurve curve;     // Curve; the upper curve for TwoCurves
  AnimationCurve curveMin;  // the lower curve for TwoCurves

  MinMaxCurve() = default;
  MinMaxCurve(float c) : constant(c) {}  // NOLINT: a constant reads as a curve
  static MinMaxCurve Between(float lo, float hi);
  static MinMaxCurve OfCurve(AnimationCurve c);
  static MinMaxCurve BetweenCurves(AnimationCurve lo, AnimationCurve hi);

  // Value at normalised time t in [0, 1]; `random` in [0, 1] picks between the two bounds.
  float Evaluate(float t, float random) const;
};

// The largest key value of a curve, never below 0.
float CurveMaximum(const AnimationCurve& curve);

struct ParticleBurst {
  float time = 0.0f;  // seconds into each cycle
  int count = 1;
};

enum class ParticleSystemSubEmitterType { Birth = 0, Collision = 1, Death = 2, Trigger = 3, Manual = 4 };

class ParticleSystem;

struct ParticleSubEmitter {
  Ref<ParticleSystem> system;
  ParticleSystemSubEmitterType type = ParticleSystemSubEmitterType::Birth;
};

// A recorded point of a particle's trail and how long ago it was recorded.
struct TrailPoint {
  Vector3 position;
  float age = 0.0f;
};

// The trail of a particle that has died, left to fade out (trails that outlive their particles).
struct ParticleTrail {
  std::vector<TrailPoint> points;  // oldest first
  float lifetime = 0.0f;
  float width = 1.0f;
  Color color;
};

struct Particle {
  Vector3 position;
  Vector3 velocity;
  float startLifetime = 0.0f;
  float remainingLifetime = 0.0f;
  float startSize = 1.0f;
  Color startColor;
  float size = 1.0f;  // current, after size over lifetime
  Color color;        // current, after colour over lifetime
  float trailLifetime = 0.0f;     // seconds each trail point stays
  std::vector<TrailPoint> trail;  // oldest first; the particle itself is the newest end
};

// Draws the particle system on its object: each particle a quad facing the camera, of the
// particle's size and colour times the material's "_Color", textured by "_MainTex" (a soft round
// spot without one); trails as strips through their points, in the trail material (slot 1,
// else the particle material). Shader "Particles/Additive" adds light, any other blends by alpha.
// Systems are drawn after the translucent world, by `sortingOrder`, then far to near.
class ParticleSystemRenderer : public Renderer {
 public:
  float minParticleSize = 0.0f;  // world units, after the particle's own size
  std::shared_ptr<Material> trailMaterial;

  Bounds bounds() const override;
};

class ParticleSystem : public MonoBehaviour {
 public:
  struct MainModule {
    float duration = 5.0f;
    bool loop = true;
    MinMaxCurve startLifetime = 5.0f;
    MinMaxCurve startSpeed = 5.0f;
    MinMaxCurve startSize = 1.0f;
    Color startColor{1, 1, 1, 1};
    float gravityModifier = 0.0f;  // times 9.81 units/s² downwards
    int maxParticles = 1000;
    bool playOnAwake = true;
  };
  struct EmissionModule {
    bool enabled = true;
    MinMaxCurve rateOverTime = 10.0f;  // particles per second
    std::vector<ParticleBurst> bursts;
  };
  struct ColorOverLifetimeModule {
    bool enabled = false;
    Color from{1, 1, 1, 1};  // at birth
    Color to{1, 1, 1, 0};    // at death
  };
  struct SizeOverLifetimeModule {
    bool enabled = false;
    AnimationCurve size = AnimationCurve::Linear(0, 1, 1, 1);  // factor over the particle's age 0..1
  };
  struct TrailModule {
    bool enabled = false;
    MinMaxCurve lifetime = 1.0f;     // seconds a trail point stays behind its particle
    float minVertexDistance = 0.2f;  // a point is recorded once the particle moved this far
    float widthOverTrail = 1.0f;     // width at the particle, as a factor of its size
    bool dieWithParticles = true;    // else a dead particle's trail fades out on its own
    bool inheritParticleColor = true;
    Color colorOverTrail{1, 1, 1, 1};
  };
  struct SubEmittersModule {
    bool enabled = false;
    std::vector<ParticleSubEmitter> emitters;
  };

  MainModule main;
  EmissionModule emission;
  ColorOverLifetimeModule colorOverLifetime;
  SizeOverLifetimeModule sizeOverLifetime;
  TrailModule trails;
  SubEmittersModule subEmitters;
  bool useAutoRandomSeed = false;
  std::uint32_t randomSeed = 0;

  void Awake() override;
  void Update() override;

  // Starts (or restarts) emission from time 0 with a fresh random sequence.
  void Play();
  // Stops emitting; live particles run out unless `clear`.
  void Stop(bool clear = false);
  void Clear();
  // Emits `count` particles now at the system's position.
  void Emit(int count);
  // Advances by `seconds` (scaled time is passed by Update).
  void Simulate(float seconds);

  bool isPlaying() const noexcept { return playing_; }
  bool isEmitting() const noexcept { return emitting_; }
  // Alive while emitting or while any particle or trail of a dead particle is left.
  bool IsAlive() const noexcept { return emitting_ || !particles_.empty() || !orphans_.empty(); }
  float time() const noexcept { return time_; }
  int particleCount() const noexcept { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const noexcept { return particles_; }
  // Trails of particles that died while `trails.dieWithParticles` was off.
  const std::vector<ParticleTrail>& orphanTrails() const noexcept { return orphans_; }

 private:
  void EmitAt(int count, Vector3 origin);
  void AdvanceTrail(Particle& p, float seconds);
  void FireSubEmitters(ParticleSystemSubEmitterType type, Vector3 at);
  float Random01();

  std::vector<Particle> particles_;
  std::vector<ParticleTrail> orphans_;
  PseudoRandom rng_{0};
  float time_ = 0.0f;         // seconds since Play
  float rateCarry_ = 0.0f;    // fraction of a particle owed by the rate
  bool playing_ = false;
  bool emitting_ = false;
};

}  // namespace tl
