#pragma once
// The presentation of the "Main" scene: the opening fade and the fades between stages, the
// screenshot and share managers with F12 and the result card's Share button, the adaptive
// resolution, the HUD kept inside the safe area, canvases fitted to narrow screens and the
// window's orientation followed, the back key (closing the topmost panel, else asking before
// quitting) and a small mark where the pointer presses.
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"

namespace tl {

class ResultPanel;
class StageManager;

struct ScenePresentation {
  struct Parts {
    Ref<Canvas> canvas;
    Ref<Camera> mainCamera;
    Ref<ResultPanel> resultPanel;
    Ref<StageManager> stage;
  };
  // Adds the presentation objects to the scene being built; call after the UI exists.
  static void Attach(const Parts& parts);
  // The title screen's share of it: fades, F12, the fitted canvas and the quit question on the
  // back key.
  static void AttachTitle(const Ref<Canvas>& canvas);

  // Names of what Attach adds (the drivers and tests find them so).
  static constexpr const char* kShareButton = "shareButton";
  static constexpr const char* kQuitPanel = "QuitPanel";
  static constexpr const char* kSafeArea = "HudSafeArea";
  // The layer of the touch marks, drawn by a camera of their own above the world.
  static constexpr int kTouchLayer = 5;
};

}  // namespace tl
