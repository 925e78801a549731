#pragma once
// A world-space label of the text package that shows an int and counts to a new one.
#include "platform/ui/TextLabel.h"
#include "presentation/CountUpText.h"

namespace tl {

class WorldLabelWithCountUpInt : public CountUpInt<WorldLabel> {};

}  // namespace tl
