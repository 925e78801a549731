#pragma once
// Destroys its effect once every particle system on it and below it has played out, calling
// `callback` just before.
#include <functional>

#include "platform/core/MonoBehaviour.h"

namespace tl {

class ParticleDestroyer : public MonoBehaviour {
 public:
  ParticleDestroyer();
  std::function<void()> callback;

  void SetCallback(std::function<void()> fn) { callback = std::move(fn); }
  void Start() override;
};

}  // namespace tl
