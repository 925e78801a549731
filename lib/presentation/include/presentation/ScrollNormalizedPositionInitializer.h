#pragma once
// Sets the normalised position of the scroll view on its object when it first runs, so that the
// page `firstIndex` is in view: (firstIndex + 1) ÷ (active pages − 1) across, one minus that down.
// With fewer than two active pages there is nothing to scroll and the position is left alone.
#include "platform/core/MonoBehaviour.h"

namespace tl {

class ScrollNormalizedPositionInitializer : public MonoBehaviour {
 public:
  bool initializeHorizontal = false;
  bool initializeVertical = false;
  int firstIndex = 1;

  void Start() override;
};

}  // namespace tl
