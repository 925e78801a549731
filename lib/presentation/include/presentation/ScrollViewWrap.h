#pragma once
// A scroll view that tells whether it is being dragged.
#include "platform/ui/ScrollRect.h"

namespace tl {

class ScrollViewWrap : public ScrollRect {
 public:
  bool isScroll = false;

  bool IsScroll() const { return isScroll; }
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;
};

}  // namespace tl
