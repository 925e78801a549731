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

struct Particle {
  Vector3 position;
  Vector3 velocity;
  float startLifetime = 0.0f;
  float remainingLifetime = 0.0f;
  float startSize = 1.0f;
  Color startColor;
  float size = 1.0f;  // current, after size over lifetime
  Color color;        // current, after colour over lifetime
};

// Draw settings of a particle system; the window backend draws camera-facing quads by these.
class ParticleSystemRenderer : public Component {
 public:
  int sortingOrder = 0;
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
    MinMaxCurve lifetime = 1.0f;  // seconds a trail point stays behind its particle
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
  // Alive while emitting or while any particle lives.
  bool IsAlive() const noexcept { return emitting_ || !particles_.empty(); }
  float time() const noexcept { return time_; }
  int particleCount() const noexcept { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const noexcept { return particles_; }

 private:
  void EmitAt(int count, Vector3 origin);
  void FireSubEmitters(ParticleSystemSubEmitterType type, Vector3 at);
  float Random01();

  std::vector<Particle> particles_;
  PseudoRandom rng_{0};
  float time_ = 0.0f;         // seconds since Play
  float rateCarry_ = 0.0f;    // fraction of a particle owed by the rate
  bool playing_ = false;
  bool emitting_ = false;
};

}  // namespace tl
