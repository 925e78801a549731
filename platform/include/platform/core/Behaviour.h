#pragma once
// A component that can be switched on and off.
#include "platform/core/Component.h"

namespace tl {

class Behaviour : public Component {
 public:
  Behaviour() = default;
  Behaviour(const Behaviour& other) = default;
  ~Behaviour() override = default;

  bool enabled() const noexcept { return enabled_; }
  // Runs OnEnable / OnDisable when this changes whether the behaviour is live. Disabling does
  // not stop the behaviour's tasks.
  void set_enabled(bool value);
  // Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const noexcept;

 private:
  friend struct detail::EngineAccess;
  bool enabled_ = true;
};

}  // namespace tl
