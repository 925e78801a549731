/*
 * Answers time queries from the engine's clocks and checks changes to the time settings. Inside a
 * fixed step, the current time and the unscaled delta switch to their fixed-step counterparts. A
 * rejected setting is logged and leaves the old value in place.
 */
#include "platform/core/Time.h"

#include <cmath>

#include "EngineImpl.h"
#include "platform/core/Debug.h"

namespace tl {

using detail::EngineAccess;

float Time::unscaledDeltaTime() {
  auto& e = EngineAccess::E();
  return e.inFixed ? fixedUnscaledDeltaTime() : static_cast<float>(e.unscaledDelta);
}
float Time::smoothDeltaTime() { return static_cast<float>(EngineAccess::E().smoothDelta); }
float Time::fixedDeltaTime() { return EngineAccess::E().fixedDelta; }
void Time::SetFixedDeltaTime(float seconds) {
  // Written as a negated comparison so that NaN, for which > is false, is rejected too.
  if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
    Debug::LogError("Time.fixedDeltaTime must be positive");
    return;
  }
  auto& e = EngineAccess::E();
  e.fixedDelta = seconds;
  // A fixed step in progress reads its delta from this cached value, so the cache has to follow
  // the change.
  if (e.inFixed) detail::g_deltaTime = seconds;
}
float Time::fixedUnscaledDeltaTime() {
  auto& e = EngineAccess::E();
  // Real seconds per fixed step: 0.02 at scale 0.5 takes 0.04. At scale 0 the division is avoided
  // and the plain step returned.
  return e.timeScale > 0.0f ? e.fixedDelta / e.timeScale : e.fixedDelta;
}
float Time::time() { return static_cast<float>(timeAsDouble()); }
double Time::timeAsDouble() {
  auto& e = EngineAccess::E();
  return e.inFixed ? e.fixedClock.value() : e.timeClock.value();
}
float Time::unscaledTime() { return static_cast<float>(unscaledTimeAsDouble()); }
double Time::unscaledTimeAsDouble() { return EngineAccess::E().unscaledClock.value(); }
float Time::fixedTime() { return static_cast<float>(EngineAccess::E().fixedClock.value()); }
float Time::realtimeSinceStartup() { return static_cast<float>(realtimeSinceStartupAsDouble()); }
double Time::realtimeSinceStartupAsDouble() { return EngineAccess::E().realClock.value(); }
int Time::frameCount() { return static_cast<int>(EngineAccess::E().frameCount); }
float Time::timeScale() { return EngineAccess::E().timeScale; }
void Time::SetTimeScale(float scale) {
  if (!(scale >= 0.0f) || !std::isfinite(scale)) {
    Debug::LogError("Time.timeScale must be a finite value of 0 or more");
    return;
  }
  EngineAccess::E().timeScale = scale;
}
float Time::maximumDeltaTime() { return EngineAccess::E().maxDelta; }
void Time::SetMaximumDeltaTime(float seconds) {
  // Infinity is accepted here, unlike in the other two setters.
  if (!(seconds > 0.0f) || std::isnan(seconds)) {
    Debug::LogError("Time.maximumDeltaTime must be positive");
    return;
  }
  EngineAccess::E().maxDelta = seconds;
}
bool Time::inFixedTimeStep() { return EngineAccess::E().inFixed; }

}  // namespace tl
