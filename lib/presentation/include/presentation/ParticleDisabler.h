#pragma once
// Deactivates its effect once it has played out, each time the effect is activated, so that a
// pooled effect can be shown again by activating it.
#include "platform/core/MonoBehaviour.h"

namespace tl {

class ParticleDisabler : public MonoBehaviour {
 public:
  float interval = 0.0f;  // seconds; raised to the effect's lifetime when created

  void Awake() override;
  void OnEnable() override;
};

}  // namespace tl
