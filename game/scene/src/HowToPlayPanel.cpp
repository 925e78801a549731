/*
 * Runs a paged help window that its buttons and pager reach through named persistent calls.
 * WireDefaults registers the handlers and fills empty call lists; a handler then finds the panel
 * on the object it is given and runs Open, Close or ShowPage. Closing stores a flag in
 * PlayerPrefs, which keeps Start from opening the window by itself again.
 */
#include "scene/HowToPlayPanel.h"

#include <charconv>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/PersistentCall.h"

namespace tl {

void HowToPlayPanel::RegisterActions() {
  auto on = [](const char* method, void (*act)(HowToPlayPanel&, const std::string&)) {
    PersistentCalls::Register(method, [method, act](GameObject& go, const std::string& arg) {
      if (Ref<HowToPlayPanel> p = go.GetComponent<HowToPlayPanel>())
        act(*p, arg);
      else
        Debug::LogError(std::string(method) + ": \"" + go.name() + "\" has no How to play panel");
    });
  };
  on("OpenHowToPlay", [](HowToPlayPanel& p, const std::string&) { p.Open(); });
  on("CloseHowToPlay", [](HowToPlayPanel& p, const std::string&) { p.Close(); });
  on("ShowHowToPlayPage", [](HowToPlayPanel& p, const std::string& arg) {
    int page = 0;
    auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), page);
    // The whole text must be a number: "2" passes, while "2x" and an empty text are logged and
    // leave the page as it was.
    if (ec != std::errc() || end != arg.data() + arg.size()) {
      Debug::LogError("ShowHowToPlayPage: \"" + arg + "\" is not a page number");
      return;
    }
    p.ShowPage(page);
  });
}

void HowToPlayPanel::WireDefaults() {
  RegisterActions();
  auto wire = [](std::vector<PersistentCall>& calls, const char* method) {
    // Only an empty list is filled, so calls set up earlier are kept and a second run adds no
    // duplicates.
    if (calls.empty()) calls.push_back({kObjectName, method, std::nullopt});
  };
  if (button_help) wire(button_help->onClick.persistentCalls, "OpenHowToPlay");
  if (button_close) wire(button_close->onClick.persistentCalls, "CloseHowToPlay");
  if (pager) wire(pager->onPageChanged.persistentCalls, "ShowHowToPlayPage");
}

void HowToPlayPanel::Start() {
  if (openOnFirstStart && PlayerPrefs::GetInt(kShownKey, 0) == 0) Open();
}

bool HowToPlayPanel::IsOpen() const { return panel && panel->activeSelf(); }

int HowToPlayPanel::Page() const { return IsOpen() && pager ? pager->prevPageIndexLate : -1; }

void HowToPlayPanel::Open() {
  // An open window keeps its current page.
  if (!panel || IsOpen()) return;
  panel->SetActive(true);
  if (!pager) return;
  pager->ImmediateChangePage(0);
  // Called directly, so dots and captions match page 0 whether or not the pager reports the jump.
  ShowPage(0);
}

void HowToPlayPanel::Close() {
  // A window that is not open must not mark the help as seen.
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
      // Typing is ended first, so the full text written next is the last write here.
      if (captions[i]->IsChangingCaption()) captions[i]->ImmidiateEnd();
      captions[i]->text = full;
    }
  }
}

}  // namespace tl
