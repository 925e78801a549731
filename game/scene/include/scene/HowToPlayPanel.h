#pragma once
// The "How to play" pages: a paged view with previous / next buttons and a dot per page, each
// page's caption revealed when the page comes into view. Opens from the "?" button and, when
// `openOnFirstStart` is set, at the very first start of the game (remembered in the
// preferences once the panel is closed).
//
// Its buttons and page changes reach it through calls wired in the scene data ("HowToPlay":
// onHelpClick, onCloseClick, onPageChanged), with the actions OpenHowToPlay, CloseHowToPlay
// and ShowHowToPlayPage (the page index) on the object named kObjectName; WireDefaults puts
// those calls in place for scenes whose data leaves them out.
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
  static constexpr const char* kObjectName = "HowToPlay";

  // Registers the panel's actions for wired calls (once is enough; again does no harm).
  static void RegisterActions();
  // Wires the buttons and the page changes to this panel where no calls are wired yet.
  void WireDefaults();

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
  // Marks the page's dot and reveals its caption (the others show theirs whole).
  void ShowPage(int page);
};

}  // namespace tl
