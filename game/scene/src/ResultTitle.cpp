#include "scene/ResultTitle.h"

#include <algorithm>

#include "flow/StageManager.h"
#include "platform/ui/Text.h"
#include "presentation/TextWithCaptionSpeedParent.h"

namespace tl {

void ResultTitle::OnEnable() {
  Ref<Text> text = GetComponent<Text>();
  if (!text || !StageManager::ExistsInstance()) return;
  int cleared = std::max(1, StageManager::Instance()->stageNum - 1);
  std::string s = format;
  auto at = s.find("{0}");
  if (at != std::string::npos) s.replace(at, 3, std::to_string(cleared));
  // A revealing headline shows its words one after the other; a plain text at once.
  if (Ref<TextWithCaptionSpeedParent> reveal = GetComponent<TextWithCaptionSpeedParent>()) {
    text->text.clear();
    reveal->BeginChangingCaption(s, revealInterval);
    return;
  }
  text->text = s;
}

}  // namespace tl
