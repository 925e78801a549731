#pragma once
// The "How to play" pages: a paged view with previous / next buttons and a dot per page, each
// page's caption revealed when the page comes into view. Opens from the "?" button and, when
// `openOnFirstStart` is set, at the very first start of the game (remembered in the
// preferences once the panel is closed).
#include <string>
#include <vector>

#include "platform/core/MonoBehaviour.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "presentation/PageScrollView.h"
#include "presentation/TextWithCaptionSpeed.h"

namespace tl {

class HowToPlayPanel : public MonoBehaviour {
 public:
  static constexpr const char* kShownKey = "HowToPlayShown";

  Ref<GameObject> panel;  // shown while open
  Ref<PageScrollView> pager;
  std::vector<Ref<TextWithCaptionSpeed>> captions;  // one per page
  std::vector<std::string> captionTexts;
  std::vector<Ref<Image>> dots;
  Ref<Button> button_close;
  Ref<Button> button_help;  // the "?" button that opens the panel
  bool openOnFirstStart = false;
  float captionInterval = 0.025f;
  Color dotOn = Color(1.0f, 0.62f, 0.1f, 1.0f);
  Color dotOff = Color(0.75f, 0.75f, 0.78f, 1.0f);

  void Start() override;

  void Open();
  void Close();
  bool IsOpen() const;
  // The page in view (the last one a slide reached); -1 while closed.
  int Page() const;

 private:
  void ShowPage(int page);
  bool listening_ = false;
};

}  // namespace tl
