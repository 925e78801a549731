#pragma once
#include <string>

#include "platform/core/MonoBehaviour.h"

namespace tl {

// The headline of the result panel: names the stage just cleared each time the panel shows
// (the stage number has already moved on to the next stage by then).
class ResultTitle : public MonoBehaviour {
 public:
  std::string format = "Stage {0} Clear!";
  void OnEnable() override;
};

}  // namespace tl
