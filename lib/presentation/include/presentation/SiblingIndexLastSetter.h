#pragma once
// Moves its object to the last place among its siblings when it first runs (drawn in front).
#include "platform/core/MonoBehaviour.h"

namespace tl {

class SiblingIndexLastSetter : public MonoBehaviour {
 public:
  void Start() override;
};

}  // namespace tl
