#pragma once
// A dialog that shows what a purchase gives: a title and an explanation.
#include <string>

#include "platform/core/MonoBehaviour.h"
#include "platform/ui/Text.h"

namespace tl {

class PurchaseInfomationDialog : public MonoBehaviour {
 public:
  Ref<Text> titleText;
  Ref<Text> explanationText;

  // Shows the dialog with the two texts (a missing label is skipped).
  void OnUpdateInfomation(const std::string& title, const std::string& explanation);
};

// Marks the yes/no dialog's root; its buttons are wired in the scene.
class DialogYesNo : public MonoBehaviour {};

}  // namespace tl
