#pragma once
// A UI label of the text package that shows an int and counts to a new one.
#include "platform/ui/TextLabel.h"
#include "presentation/CountUpText.h"

namespace tl {

class UiLabelWithCountUpInt : public CountUpInt<UiLabel> {};

}  // namespace tl
