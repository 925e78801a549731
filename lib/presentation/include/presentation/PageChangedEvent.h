#pragma once
// Raised with the new page index when a paged view finishes a slide.
#include "platform/ui/UIEvent.h"

namespace tl {

class PageChangedEvent : public UIEvent<int> {};

}  // namespace tl
