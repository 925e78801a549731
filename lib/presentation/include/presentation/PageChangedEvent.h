#pragma once
// Raised with the new page index when a paged view finishes a slide; designer-wired calls in
// the scene data may follow it.
#include "platform/ui/PersistentCall.h"

namespace tl {

class PageChangedEvent : public PersistentEvent<int> {};

}  // namespace tl
