#pragma once
// The widgets of the stage's UI beside the panels: the "?" button with the "How to play" pages,
// the run-progress bar, the colour companions of the buttons and the Buy button's state, and the
// slowly scrolling pattern behind the world (under the merge grid).
#include "flow/ResultPanel.h"
#include "flow/StartPanel.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "scene/HowToPlayPanel.h"

namespace tl {

struct MainSceneWidgets {
  static void Build(const Ref<Canvas>& canvas, const Ref<StartPanel>& startPanel,
                    const Ref<ResultPanel>& resultPanel, bool openHelpOnFirstStart);
  // The "?" button and the "How to play" pages under `ui` (the title screen has them too).
  static Ref<HowToPlayPanel> BuildHowToPlay(const Ref<Transform>& ui, bool openOnFirstStart);
  // A canvas drawn by `camera` behind its world: a repeating pattern scrolling slowly
  // (ImageScroller), seen wherever the ground leaves the view open.
  static Ref<Canvas> BuildBackdrop(const Ref<Camera>& camera);
};

}  // namespace tl
