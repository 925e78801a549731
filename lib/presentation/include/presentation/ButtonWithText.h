#pragma once
// A button that exposes the text of its label.
#include <string>
#include <string_view>

#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace tl {

class ButtonWithText : public Button {
 public:
  Ref<Text> textObject;  // set in the scene

  // The label's text (empty without a label); writing without a label does nothing.
  std::string text() const { return textObject ? textObject->text : std::string(); }
  void set_text(std::string_view value) {
    if (textObject) textObject->text.assign(value);
  }
};

}  // namespace tl
