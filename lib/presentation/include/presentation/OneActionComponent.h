#pragma once
// Runs one action in the next frame step, then destroys its object.
#include <functional>

#include "platform/core/MonoBehaviour.h"

namespace tl {

class OneActionComponent : public MonoBehaviour {
 public:
  std::function<void()> action;
  bool hasAction = false;

  void SetAction(std::function<void()> fn);
  void Update() override;
};

}  // namespace tl
