/*
 * Routes enabling through the engine, and reports a behaviour as active only while its game object
 * is active too.
 */
#include "platform/core/Behaviour.h"

#include "EngineImpl.h"

namespace tl {

void Behaviour::set_enabled(bool value) { detail::EngineAccess::SetBehaviourEnabled(this, value); }

bool Behaviour::isActiveAndEnabled() const noexcept {
  return enabled_ && gameObjectPtr() && gameObjectPtr()->activeInHierarchy();
}

}  // namespace tl
