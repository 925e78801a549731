#pragma once
// The run-progress bar at the top of the screen: shown while the run is under way, it tells how
// far the leading group has come from where the groups started towards the chests.
#include <vector>

#include "platform/core/MonoBehaviour.h"
#include "presentation/GaugeX.h"

namespace tl {

class RunProgress : public MonoBehaviour {
 public:
  Ref<GaugeX> gauge;
  Ref<GameObject> bar;  // the whole bar, hidden outside the run

  void LateUpdate() override;
  // The fraction shown last (0 before any run).
  float Fraction() const { return gauge ? gauge->Percentage() : 0.0f; }

 private:
  bool running_ = false;
  std::vector<float> startZ_;
};

}  // namespace tl
