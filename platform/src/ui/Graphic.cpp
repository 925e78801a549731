/*
 * Gives a drawable UI element its screen rectangle for hit tests and a tint that fades over time.
 * A fade is not stepped each frame: CrossFadeColor stores its end points and start time, and
 * tintColor works out the current colour when asked.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace tl {

void Graphic::Awake() {
  rectTransform();
}

Ref<RectTransform> Graphic::rectTransform() {
  Ref<RectTransform> rt = GetComponent<RectTransform>();
  if (!rt) rt = gameObject()->AddComponent<RectTransform>();
  return rt;
}

Ref<Canvas> Graphic::canvas() const {
  return GetComponentInParent<Canvas>(true);
}

Rect Graphic::screenRect() const {
  Ref<RectTransform> rt = GetComponent<RectTransform>();
  return rt ? rt->screenRect() : Rect();
}

bool Graphic::Raycast(Vector2 screenPoint) const {
  return screenRect().Contains(screenPoint);
}

float Graphic::Now() const {
  return fadeUnscaled_ ? Time::unscaledTime() : Time::time();
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha) {
  // Read before the fade fields are overwritten, so a fade that interrupts another one starts from
  // the colour showing now.
  Color from = tintColor();
  if (!useAlpha) target.a = from.a;
  fadeFrom_ = from;
  fadeTo_ = target;
  // Set before Now() is called below, because it picks the clock that the start time is read from.
  fadeUnscaled_ = ignoreTimeScale;
  fadeDuration_ = duration > 0.0f ? duration : 0.0f;
  fadeStart_ = Now();
}

Color Graphic::tintColor() const {
  if (fadeDuration_ <= 0.0f) return fadeTo_;
  float t = (Now() - fadeStart_) / fadeDuration_;
  return Color::Lerp(fadeFrom_, fadeTo_, t);
}

}  // namespace tl
