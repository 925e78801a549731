#pragma once
// A caption reveal that keeps the whole text in place and colours the unrevealed rest fully
// transparent, so the layout of the line never moves while it reveals.
#include "presentation/TextWithCaptionSpeedParent.h"

namespace tl {

class RichTextWithCaptionSpeed : public TextWithCaptionSpeedParent {
 public:
  void UpdateText(const std::string& currentText, int displayCharacterCount) override;
};

}  // namespace tl
