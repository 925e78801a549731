/*
 * Covers the screen with a coloured texture and changes its alpha over time to fade in or out.
 * FadeIn and FadeOut both go through StartFade, which resets the timer and installs a step
 * function; OnGUI advances that function and draws the result. A fade therefore moves only while
 * OnGUI is being called.
 */
#include "presentation/FadeManager.h"

#include <algorithm>

#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/render/GUI.h"
#include "platform/render/Screen.h"
#include "util/DeferredCalls.h"

namespace tl {

void FadeManager::Awake() {
  if (CheckInstance()) return;
  if (isAutoFadeIn) {
    // Full alpha keeps the screen covered during the two frames before the fade begins.
    isFading = true;
    fadeAlpha = 1.0f;
    DeferredCalls::CallWaitForFrame(Ref<MonoBehaviour>(this), 2, [this] { FadeIn(0.5f); });
  }
  texture = Texture2D::Solid(2, 2, Color::white(), TextureFormat::RGBA32);
}

void FadeManager::OnGUI() {
  const int frame = Time::frameCount();
  // Should OnGUI run more than once in a frame, time advances only on the first call, while the
  // drawing is done on each.
  if (isFading && frame != lastAdvancedFrame_) {
    lastAdvancedFrame_ = frame;
    timer += Time::unscaledDeltaTime();
    // The step function may start another fade: call a copy.
    auto step = fadeFunc;
    step(timer);
    fadeColor.a = fadeAlpha;
  }
  if (fadeAlpha > 0.0f) {
    GUI::SetColor(fadeColor);
    GUI::DrawTexture(Rect(0.0f, 0.0f, static_cast<float>(Screen::width()),
                          static_cast<float>(Screen::height())),
                     texture);
  }
}

void FadeManager::FadeIn(float interval, Action callback) {
  StartFade(interval, std::move(callback), true);
}

void FadeManager::FadeOut(float interval, Action callback, Color color) {
  fadeColor = color;
  StartFade(interval, std::move(callback), false);
}

void FadeManager::FadeOutToTransition(float interval, std::string sceneName) {
  FadeOut(interval, [name = std::move(sceneName)] { SceneManager::LoadScene(name); });
}

void FadeManager::Show() {
  // Both alphas are set because OnGUI copies fadeAlpha into fadeColor only while a fade is
  // running.
  fadeAlpha = 1.0f;
  fadeColor.a = 1.0f;
}

void FadeManager::Hide() { fadeAlpha = 0.0f; }

void FadeManager::StartFade(float interval, Action callback, bool fadeIn) {
  isFading = true;
  timer = 0.0f;
  // The new step function replaces the running one: a replaced fade never reaches its end.
  fadeFunc = [this, interval, fadeIn, callback = std::move(callback)](float t) {
    // With an interval of 0.5 and t at 0.2, p is 0.4, so a fade-in has alpha 0.6. A zero interval
    // finishes on the first step without a division.
    const float p = interval > 0.0f ? std::clamp(t / interval, 0.0f, 1.0f) : 1.0f;
    fadeAlpha = fadeIn ? 1.0f - p : p;
    if (t >= interval) {
      // The finished state is set before the events and the callback, so a fade started by one of
      // them is not undone here.
      isFading = false;
      fadeFunc = ActionExtensions::EmptyActionFloat;
      fadeColor.a = fadeAlpha;
      if (fadeIn)
        onFadeInEnd.Invoke();
      else
        onFadeOutEnd.Invoke();
      callback();
    }
  };
}

}  // namespace tl
