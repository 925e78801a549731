#pragma once
// Fits the UI rectangle on its object to the screen's safe area when it first becomes active
// (once; later changes of the safe area are not followed): its anchors become the safe area's
// corners as fractions of the screen, so inside a parent that fills the screen it covers exactly
// the safe area.
#include "platform/core/MonoBehaviour.h"

namespace tl {

class SafeArea : public MonoBehaviour {
 public:
  void Start() override;
};

}  // namespace tl
