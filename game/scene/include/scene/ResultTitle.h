#pragma once
#include <string>

#include "platform/core/MonoBehaviour.h"

namespace tl {

// The headline of the result panel: names the stage just cleared each time the panel shows
// (the stage number has already moved on to the next stage by then), revealed character by
// character when the headline is a caption-speed text.
class ResultTitle : public MonoBehaviour {
 public:
  std::string format = "Stage {0} Clear!";
  float revealInterval = 0.04f;  // seconds per character when the headline reveals
  void OnEnable() override;
};

}  // namespace tl
