#pragma once
// The game's short effects, each a template of particle systems that ends itself through a
// ParticleDestroyer once its particles have played out.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/particles/ParticleSystem.h"

namespace tl {

class ActorManager;

// One burst of particles of an effect.
struct EffectBurst {
  std::string name;
  int count = 10;
  MinMaxCurve lifetime = 0.5f;
  MinMaxCurve speed = 1.0f;
  MinMaxCurve size = 0.1f;
  Color color{1, 1, 1, 1};
  float gravity = 0.0f;      // times 9.81 downwards; below 0 the particles rise
  float endSize = 1.0f;      // size factor at the end of a particle's life
  Vector3 offset;            // from the effect's root
  int sortingOrder = 0;
  bool additive = true;  // light added onto the scene; false: blended by alpha (smoke)
  // A burst started where each particle of this one dies (none when count is 0).
  int deathCount = 0;
  float deathLifetime = 0.3f;
  float deathSize = 0.05f;
  Color deathColor{1, 1, 1, 1};
};

// An effect template named `name` under `parent` (switched off with it), its bursts as child
// particle systems replayed from `seed`.
Ref<GameObject> EffectTemplate(const Ref<Transform>& parent, const std::string& name,
                               const std::vector<EffectBurst>& bursts, std::uint32_t seed);

// A short glowing trail behind a shot (its LimitTrailRenderer and line on a child "Trail").
void AddShotTrail(const Ref<GameObject>& shot, float scale);
// A pond of `size` (x by z) whose surface waves in rings about its centre.
Ref<GameObject> WavingPond(const Ref<Transform>& parent, Vector3 position, float sizeX, float sizeZ);

// The effects of one fighter tier: muzzle flash, shot hit, gunner death, slash, sword hit.
void BuildTierEffects(const Ref<Transform>& templates, ActorManager& actors, int tier);
// The common effects, in the order of ActorManager's indices: merge pop, revival, coins, chest.
void BuildCommonEffects(const Ref<Transform>& templates, ActorManager& actors);

}  // namespace tl
