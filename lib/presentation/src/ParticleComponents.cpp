/*
 * Estimates how long particle effects last, and uses the result to destroy, disable or report on
 * their objects. ParticleHierarchyLifetime finds the longest-lived system under a root, with
 * ParticleLifetimeRules choosing what is added to the start lifetime. ParticleDestroyer waits once
 * from Start, while ParticleDisabler and ParticleEventReceiver wait anew after each enabling.
 * OneActionComponent stands apart: it runs a stored action on an update and then destroys its
 * object.
 */
#include <algorithm>
#include <vector>

#include "platform/core/Object.h"
#include "presentation/OneActionComponent.h"
#include "presentation/ParticleDestroyer.h"
#include "presentation/ParticleDisabler.h"
#include "presentation/ParticleEventReceiver.h"
#include "presentation/ParticleLifetime.h"
#include "util/ActionExtensions.h"
#include "util/DeferredCalls.h"

namespace tl {

float MaxStartLifetime(const MinMaxCurve& c, bool twoConstantsLarger) {
  switch (c.mode) {
    case ParticleSystemCurveMode::Constant:
      return c.constant;
    case ParticleSystemCurveMode::Curve:
      return CurveMaximum(c.curve);
    case ParticleSystemCurveMode::TwoCurves:
      return std::max(CurveMaximum(c.curveMin), CurveMaximum(c.curve));
    case ParticleSystemCurveMode::TwoConstants:
      // With constantMin 5 and constantMax 3, the flag gives 5; without it the answer is 3.
      return twoConstantsLarger ? std::max(c.constantMin, c.constantMax) : c.constantMax;
  }
  return c.constant;
}

namespace {
// The path holds the systems from the root down to the current one. A sub-emitter already on it is
// skipped, which ends the recursion when emitters refer to each other in a circle.
float LifetimeOnPath(const ParticleSystem& ps, const ParticleLifetimeRules& rules,
                     std::vector<const ParticleSystem*>& path) {
  float total = MaxStartLifetime(ps.main.startLifetime, rules.twoConstantsLarger);
  if (rules.addTrails && ps.trails.enabled)
    total += MaxStartLifetime(ps.trails.lifetime, rules.twoConstantsLarger);
  if (rules.addDuration) total += ps.main.duration;
  if (rules.addSubEmitters && ps.subEmitters.enabled) {
    path.push_back(&ps);
    for (const ParticleSubEmitter& s : ps.subEmitters.emitters) {
      const ParticleSystem* sub = s.system.Get();
      if (!sub || std::find(path.begin(), path.end(), sub) != path.end()) continue;
      // A death sub-emitter starts when the parent particle ends, so its time is added; a birth
      // one runs alongside, so only the longer time counts. From a total of 2, a death emitter of
      // 1 makes 3, and a birth emitter of 2.5 after it leaves 3.
      if (s.type == ParticleSystemSubEmitterType::Death) {
        total += LifetimeOnPath(*sub, rules, path);
      } else if (s.type == ParticleSystemSubEmitterType::Birth) {
        total = std::max(total, LifetimeOnPath(*sub, rules, path));
      }
    }
    // Taken off again so that the same system can still be counted in a neighbouring branch.
    path.pop_back();
  }
  return total;
}
}  // namespace

float ParticleSystemLifetime(const ParticleSystem& system, const ParticleLifetimeRules& rules) {
  std::vector<const ParticleSystem*> path;
  return LifetimeOnPath(system, rules, path);
}

float ParticleHierarchyLifetime(const Ref<GameObject>& root, const ParticleLifetimeRules& rules) {
  float longest = 0.0f;
  if (!root) return longest;
  for (const Ref<ParticleSystem>& ps : root->GetComponentsInChildren<ParticleSystem>(true))
    if (ps) longest = std::max(longest, ParticleSystemLifetime(*ps, rules));
  return longest;
}

ParticleDestroyer::ParticleDestroyer() : callback(ActionExtensions::EmptyAction) {}

void ParticleDestroyer::Start() {
  float seconds = ParticleHierarchyLifetime(gameObject(), ParticleLifetimeRules{});
  DeferredCalls::CallWaitForSeconds(Ref<MonoBehaviour>(this), seconds, [this] {
    // The callback runs before the destruction is requested, so it can still use the object.
    if (callback) callback();
    Object::Destroy(gameObject());
  });
}

void ParticleDisabler::Awake() {
  ParticleLifetimeRules rules;
  rules.addSubEmitters = false;
  // The configured interval is a minimum: 3 seconds stay 3 for an effect of 2 seconds, but become
  // 4 for one of 4.
  interval = std::max(interval, ParticleHierarchyLifetime(gameObject(), rules));
}

void ParticleDisabler::OnEnable() {
  DeferredCalls::CallWaitForSeconds(Ref<MonoBehaviour>(this), interval,
                                    [this] { gameObject()->SetActive(false); });
}

// Replaces an action that has not run yet. Because the flag is separate, even an empty function
// leads to the object being destroyed.
void OneActionComponent::SetAction(std::function<void()> fn) {
  action = std::move(fn);
  hasAction = true;
}

void OneActionComponent::Update() {
  if (!hasAction) return;
  // Cleared first so that the action runs once even though the object goes at the frame's end.
  hasAction = false;
  if (action) action();
  Object::Destroy(gameObject());
}

}  // namespace tl

namespace tl {

void ParticleEventReceiver::Awake() {
  // Only the particles' start lifetime counts here, the larger of two constants.
  ParticleLifetimeRules rules{false, false, false, true};
  interval = std::max(interval, ParticleHierarchyLifetime(gameObject(), rules));
}

void ParticleEventReceiver::OnEnable() {
  endTask = DeferredCalls::CallWaitForSeconds(Ref<MonoBehaviour>(this), interval,
                                              [this] { onEnd.Invoke(); });
}

void ParticleEventReceiver::OnDisable() {
  // Stops the pending wait so that onEnd does not fire for an object disabled early; the next
  // enabling starts a full wait.
  DeferredCalls::SafeStopTask(Ref<MonoBehaviour>(this), endTask);
  endTask = TaskHandle();
}

void ParticleSortingOrder::Awake() {
  // Copied once on waking, so a later change of the field does not reach the renderer from here.
  if (auto r = GetComponent<ParticleSystemRenderer>()) r->sortingOrder = sortingOrder;
}

}  // namespace tl
