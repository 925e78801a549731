/*
 * Copies the storage manager's save failure notice to the screen and shows the banner only while
 * there is one.
 */
#include "scene/SaveNotice.h"

#include "persistence/PomeloStorageManager.h"
#include "platform/core/GameObject.h"

namespace tl {

void SaveNotice::Refresh() {
  const std::string& notice = PomeloStorageManager::SaveFailureNotice();
  if (text && text->text != notice && !notice.empty()) text->text = notice;
  if (banner && banner->activeSelf() == notice.empty()) banner->SetActive(!notice.empty());
}

}  // namespace tl
