#pragma once
// A gauge shown as a UI image's fill amount.
#include "platform/ui/Image.h"
#include "presentation/GaugeParent.h"

namespace tl {

class GaugeImage : public GaugeParent {
 public:
  Ref<Image> gauge;
  void UpdateGauge(float fraction) override;
};

}  // namespace tl
