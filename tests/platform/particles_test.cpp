// Particle systems: emission by rate and bursts over a looping or single duration, start values,
// gravity, sub-emitters, scaled time and replay from a seed.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/particles/ParticleSystem.h"

namespace tl::test {
namespace {

class ParticlesTest : public EngineFixture {
 protected:
  Ref<ParticleSystem> Make(const char* name) {
    auto go = GameObject::Create(name);
    auto ps = go->AddComponent<ParticleSystem>();
    ps->main.startLifetime = 100.0f;  // nothing dies unless a test says so
    ps->emission.rateOverTime = 0.0f;
    return ps;
  }
};

TEST_F(ParticlesTest, RateAndBurstsEmitOverOneDurationOrEveryCycleWhenLooping) {
  for (bool loop : {false, true}) {
    auto ps = Make("Emitter");
    ps->main.duration = 1.0f;
    ps->main.loop = loop;
    ps->emission.rateOverTime = 8.0f;  // two per quarter second
    ps->emission.bursts = {{0.0f, 5}, {0.5f, 3}};
    ps->Play();
    // Eight by rate plus bursts of 5 and 3 make 16 per cycle. Steps of 0.25 are exact in binary,
    // so time lands on 0.5 and 1.0 with no rounding.
    for (int i = 0; i < 4; ++i) ps->Simulate(0.25f);
    EXPECT_EQ(ps->particleCount(), 8 + 5 + 3) << "loop " << loop;
    for (int i = 0; i < 4; ++i) ps->Simulate(0.25f);
    // A looping system repeats its rate and both bursts for 32. The 100 s lifetime keeps the first
    // cycle's particles in the count.
    EXPECT_EQ(ps->particleCount(), loop ? 2 * 16 : 16) << "loop " << loop;
    EXPECT_EQ(ps->isEmitting(), loop);
    EXPECT_TRUE(ps->IsAlive());
  }
}

TEST_F(ParticlesTest, ParticlesDieAtTheirLifetimeAndGravityPullsThemDown) {
  auto ps = Make("Falling");
  ps->main.loop = false;
  ps->main.duration = 0.25f;
  ps->main.startSpeed = 0.0f;
  ps->main.startLifetime = 0.75f;
  ps->main.gravityModifier = 1.0f;
  ps->emission.bursts = {{0.0f, 4}};
  ps->Play();
  ps->Simulate(0.25f);  // born in this step, not yet moved
  ASSERT_EQ(ps->particleCount(), 4);
  ps->Simulate(0.25f);
  ps->Simulate(0.25f);
  for (const Particle& p : ps->particles()) {
    EXPECT_NEAR(p.velocity.y, -9.81f * 0.5f, 1e-4f);
    EXPECT_LT(p.position.y, 0.0f);
  }
  // Age starts at 0 in the birth step, so this third step after it brings the age to 3 × 0.25 =
  // 0.75. A particle goes when it reaches its lifetime, not one step later.
  ps->Simulate(0.25f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticlesTest, StartValuesFollowTheirModes) {
  auto ps = Make("Starts");
  ps->main.startLifetime = MinMaxCurve::Between(1.0f, 3.0f);
  ps->main.startSize = MinMaxCurve::OfCurve(AnimationCurve::Linear(0, 2, 1, 2));
  ps->main.startColor = Color(1, 0, 0, 1);
  ps->main.startSpeed = 2.0f;
  ps->Play();
  ps->Emit(50);
  float lo = 10, hi = 0;
  for (const Particle& p : ps->particles()) {
    lo = std::min(lo, p.startLifetime);
    hi = std::max(hi, p.startLifetime);
    EXPECT_FLOAT_EQ(p.startSize, 2.0f);
    EXPECT_EQ(p.color, Color(1, 0, 0, 1));
    EXPECT_NEAR(p.velocity.magnitude(), 2.0f, 1e-4f);
  }
  EXPECT_GE(lo, 1.0f);
  EXPECT_LE(hi, 3.0f);
  // The bounds alone would pass for a constant; a spread above 1 out of a possible 2 shows that
  // the 50 lifetimes vary.
  EXPECT_GT(hi - lo, 1.0f) << "random between the two constants";
  ps->Stop(true);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticlesTest, TheSameSeedReplaysTheSameParticlesAndAnotherSeedDoesNot) {
  auto run = [&](std::uint32_t seed) {
    auto ps = Make("Seeded");
    ps->randomSeed = seed;
    ps->main.startSpeed = MinMaxCurve::Between(1.0f, 4.0f);
    ps->emission.rateOverTime = 20.0f;
    ps->Play();
    for (int i = 0; i < 10; ++i) ps->Simulate(0.1f);
    // The deduced return type is a plain value, so this copies the list and the result outlives
    // the local ps.
    return ps->particles();
  };
  auto a = run(7), b = run(7), c = run(8);
  ASSERT_FALSE(a.empty());
  // Must stop the test on a mismatch, since the loop indexes b with a's size. The length of c may
  // differ, so c is checked before each read.
  ASSERT_EQ(a.size(), b.size());
  bool differs = a.size() != c.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].position, b[i].position);
    if (i < c.size() && !(a[i].position == c[i].position)) differs = true;
  }
  EXPECT_TRUE(differs);
}

TEST_F(ParticlesTest, SubEmittersFireWhereParticlesAreBornAndDieAndCyclesEnd) {
  auto parent = Make("Parent");
  auto born = Make("Born");
  auto died = Make("Died");
  for (auto& s : {born, died}) s->main.startSpeed = 0.0f;
  // The burst sets how many particles one event yields: two deaths give 2 × 3 = 6. born has no
  // burst and yields one for each birth.
  died->emission.bursts = {{0.0f, 3}};
  // Only the parent is moved, so particles of died found at y = 5 must have taken the place of the
  // dying particle and not that of their own system.
  parent->transform()->set_position({0, 5, 0});
  parent->main.startSpeed = 0.0f;
  parent->main.startLifetime = 0.5f;
  parent->subEmitters.enabled = true;
  parent->subEmitters.emitters = {{born, ParticleSystemSubEmitterType::Birth},
                                  {died, ParticleSystemSubEmitterType::Death}};
  parent->Play();
  parent->Emit(2);
  EXPECT_EQ(born->particleCount(), 2);
  EXPECT_EQ(died->particleCount(), 0);
  parent->Simulate(0.5f);
  EXPECT_EQ(died->particleCount(), 6);
  for (const Particle& p : died->particles()) EXPECT_EQ(p.position, Vector3(0, 5, 0));

  // Two systems that start each other on birth stop after a few rounds.
  born->subEmitters.enabled = true;
  born->subEmitters.emitters = {{parent, ParticleSystemSubEmitterType::Birth}};
  int before = parent->particleCount();
  parent->Emit(1);
  // More than the one emitted shows that births were passed round at least once; the upper bound
  // shows that the exchange ends.
  EXPECT_GT(parent->particleCount(), before + 1);
  EXPECT_LT(parent->particleCount(), before + 10);
}

TEST_F(ParticlesTest, TrailsRecordPointsAsTheParticleMovesAndDropThemAfterTheirLifetime) {
  for (bool dieWith : {true, false}) {
    auto ps = Make("Trailing");
    ps->main.loop = false;
    ps->main.duration = 0.1f;
    ps->main.startSpeed = 0.0f;
    ps->main.startLifetime = 1.0f;
    ps->trails.enabled = true;
    ps->trails.lifetime = 0.35f;
    ps->trails.minVertexDistance = 0.5f;
    ps->trails.dieWithParticles = dieWith;
    ps->Play();
    ps->Emit(1);
    ASSERT_EQ(ps->particles().size(), 1u);
    // Moving 0.25 per step: a point every second step; points older than 0.35 s go.
    const_cast<Particle&>(ps->particles()[0]).velocity = Vector3(2.5f, 0, 0);
    std::vector<std::size_t> counts;
    // Eight steps reach 0.8 s, short of the 1 s life, so particle 0 exists at each read. Points
    // come at x = 0, 0.5, 1 and so on; when the one at x = 1 comes in step 4, the first is 0.4 s
    // old and is dropped.
    for (int i = 0; i < 8; ++i) {
      ps->Simulate(0.1f);
      counts.push_back(ps->particles()[0].trail.size());
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 2, 2, 2, 2, 2, 2})) << dieWith;
    const auto& trail = ps->particles()[0].trail;
    for (std::size_t k = 1; k < trail.size(); ++k) {
      EXPECT_LT(trail[k].age, trail[k - 1].age) << "oldest first";
      EXPECT_NEAR(trail[k].position.x - trail[k - 1].position.x, 0.5f, 1e-4f);
    }
    for (const TrailPoint& t : trail) EXPECT_LE(t.age, 0.35f + 1e-5f);
    // The particle dies at 1 s: its trail goes with it, or fades out over the trail lifetime.
    ps->Simulate(0.25f);
    ASSERT_EQ(ps->particleCount(), 0);
    EXPECT_EQ(ps->orphanTrails().size(), dieWith ? 0u : 1u);
    EXPECT_EQ(ps->IsAlive(), !dieWith) << "alive while a trail still shows";
    // Adds 0.4 s, more than the 0.35 s trail lifetime, so even a point made in the step of the
    // death is gone.
    for (int i = 0; i < 4; ++i) ps->Simulate(0.1f);
    EXPECT_TRUE(ps->orphanTrails().empty()) << "faded out after the trail lifetime";
  }
}

TEST_F(ParticlesTest, TheEngineStepsSystemsInScaledTime) {
  auto ps = Make("Scaled");
  backend.set_frameDelta(0.25);
  Time::SetTimeScale(0.5f);
  // Four frames of 0.25 s at half scale make 4 × 0.25 × 0.5 = 0.5 s of system time. Play is not
  // called here; the system starts by itself.
  backend.StepFrames(4);
  EXPECT_NEAR(ps->time(), 0.5f, 1e-5f);
  EXPECT_TRUE(ps->isPlaying()) << "plays on awake";
}

}  // namespace
}  // namespace tl::test
