#pragma once
// A caption reveal that shows the first characters of the text.
#include "presentation/TextWithCaptionSpeedParent.h"

namespace tl {

class TextWithCaptionSpeed : public TextWithCaptionSpeedParent {
 public:
  void UpdateText(const std::string& currentText, int displayCharacterCount) override;
};

}  // namespace tl
