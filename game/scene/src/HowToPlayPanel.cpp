#include "scene/HowToPlayPanel.h"

#include "platform/core/GameObject.h"
#include "platform/storage/PlayerPrefs.h"

namespace tl {

void HowToPlayPanel::Start() {
  if (button_help) button_help->onClick.Subscribe(gameObject(), [this] { Open(); });
  if (button_close) button_close->onClick.Subscribe(gameObject(), [this] { Close(); });
  if (openOnFirstStart && PlayerPrefs::GetInt(kShownKey, 0) == 0) Open();
}

bool HowToPlayPanel::IsOpen() const { return panel && panel->activeSelf(); }

int HowToPlayPanel::Page() const { return IsOpen() && pager ? pager->prevPageIndexLate : -1; }

void HowToPlayPanel::Open() {
  if (!panel || IsOpen()) return;
  panel->SetActive(true);
  if (!pager) return;
  if (!listening_) {
    listening_ = true;
    pager->onPageChanged.Subscribe(gameObject(), [this](int p) { ShowPage(p); });
  }
  pager->ImmediateChangePage(0);
  ShowPage(0);
}

void HowToPlayPanel::Close() {
  if (!IsOpen()) return;
  panel->SetActive(false);
  PlayerPrefs::SetInt(kShownKey, 1);
  PlayerPrefs::Save();
}

void HowToPlayPanel::ShowPage(int page) {
  for (std::size_t i = 0; i < dots.size(); ++i)
    if (dots[i]) dots[i]->color = static_cast<int>(i) == page ? dotOn : dotOff;
  for (std::size_t i = 0; i < captions.size(); ++i) {
    if (!captions[i]) continue;
    const std::string& full = i < captionTexts.size() ? captionTexts[i] : captions[i]->text;
    if (static_cast<int>(i) == page) {
      captions[i]->text.clear();
      captions[i]->BeginChangingCaption(full, captionInterval);
    } else {
      if (captions[i]->IsChangingCaption()) captions[i]->ImmidiateEnd();
      captions[i]->text = full;
    }
  }
}

}  // namespace tl
