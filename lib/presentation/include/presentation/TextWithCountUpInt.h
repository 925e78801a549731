#pragma once
// A UI text that shows an int and counts up (or down) to a new one.
#include "platform/ui/Text.h"
#include "presentation/CountUpText.h"

namespace tl {

class TextWithCountUpInt : public CountUpInt<Text> {};

}  // namespace tl
