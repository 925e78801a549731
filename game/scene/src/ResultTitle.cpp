#include "scene/ResultTitle.h"

#include <algorithm>

#include "flow/StageManager.h"
#include "platform/ui/Text.h"

namespace tl {

void ResultTitle::OnEnable() {
  Ref<Text> text = GetComponent<Text>();
  if (!text || !StageManager::ExistsInstance()) return;
  int cleared = std::max(1, StageManager::Instance()->stageNum - 1);
  std::string s = format;
  auto at = s.find("{0}");
  if (at != std::string::npos) s.replace(at, 3, std::to_string(cleared));
  text->text = s;
}

}  // namespace tl
