#pragma once
// How long a particle effect plays: the start lifetime of its particles, plus its trails and its
// duration, plus what its sub-emitters add, taken as the largest over a whole hierarchy.
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/particles/ParticleSystem.h"

namespace tl {

struct ParticleLifetimeRules {
  bool addTrails = true;
  bool addDuration = true;
  bool addSubEmitters = true;
  // For two constants: false takes the upper bound, true the larger of both constants.
  bool twoConstantsLarger = false;
};

// The longest start lifetime a curve can give: a constant; a curve's largest key; the larger of
// two curves' largest keys; the upper (or the larger) of two constants.
float MaxStartLifetime(const MinMaxCurve& c, bool twoConstantsLarger);

// One system's lifetime by `rules`. A sub-emitter that is already being counted further up
// (sub-emitters referring to each other in a cycle) adds nothing a second time.
float ParticleSystemLifetime(const ParticleSystem& system, const ParticleLifetimeRules& rules);

// The largest lifetime over the particle systems on `root` and below it.
float ParticleHierarchyLifetime(const Ref<GameObject>& root, const ParticleLifetimeRules& rules);

}  // namespace tl
