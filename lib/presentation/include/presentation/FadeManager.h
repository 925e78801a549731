#pragma once
// A full-screen overlay of one colour drawn above everything in the overlay pass, whose opacity
// runs linearly in real (unscaled) time: a fade-in from opaque to clear, a fade-out from clear
// to opaque, optionally followed by loading another scene. With isAutoFadeIn the scene opens
// covered and fades in by itself two frames after creation.
//
// The fade advances once per frame: the overlay pass may run several times in a frame (each
// call draws), but only the first call of a frame adds the frame's unscaled time, so a fade
// lasts its interval however often the pass runs. A fade started while another runs replaces it:
// the old fade's end event and callback never run.
#include <functional>
#include <memory>
#include <string>

#include "platform/math/Color.h"
#include "platform/texture/Texture2D.h"
#include "platform/ui/UIEvent.h"
#include "util/ActionExtensions.h"
#include "util/SceneSingleton.h"

namespace tl {

class FadeManager : public SceneSingleton<FadeManager> {
 public:
  using Action = std::function<void()>;

  bool isAutoFadeIn = true;
  Color fadeColor = Color::black();  // its alpha follows fadeAlpha while a fade runs
  UIEvent<> onFadeInEnd;
  UIEvent<> onFadeOutEnd;
  std::shared_ptr<Texture2D> texture;  // 2 × 2 opaque white, made on creation
  float fadeAlpha = 0.0f;
  bool isFading = false;
  float timer = 0.0f;
  std::function<void(float)> fadeFunc = ActionExtensions::EmptyActionFloat;

  void Awake() override;
  void OnGUI() override;

  // True while a fade advances (also during the two-frame wait of the automatic fade-in).
  bool IsFading() const { return isFading; }

  void FadeIn(float interval) { FadeIn(interval, ActionExtensions::EmptyAction); }
  void FadeIn(float interval, Action callback);
  void FadeOut(float interval, Action callback) { FadeOut(interval, std::move(callback), fadeColor); }
  void FadeOut(float interval, Action callback, Color color);
  // Fades out in the current colour, then loads `sceneName` in place of the current scene.
  void FadeOutToTransition(float interval, std::string sceneName);
  // Opaque at once, in fadeColor at full alpha (the alpha a finished fade-in left is restored,
  // so the screen is really covered); starts no fade.
  void Show();
  // Clear at once; starts no fade.
  void Hide();

 private:
  void StartFade(float interval, Action callback, bool fadeIn);
  int lastAdvancedFrame_ = -1;
};

}  // namespace tl
