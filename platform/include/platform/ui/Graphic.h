#pragma once
// Base of everything the UI draws: a colour over the element's rectangle. A graphic is hit by the
// UI hit test when raycastTarget is set and it is live on an active canvas.
#include <memory>

#include "platform/core/MonoBehaviour.h"
#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace tl {

class Canvas;
class Material;
class RectTransform;

class Graphic : public MonoBehaviour {
 public:
  Color color = Color::white();
  bool raycastTarget = true;
  std::shared_ptr<Material> material;  // none: the default UI material

  void Awake() override;

  // The element's RectTransform, added when missing.
  Ref<RectTransform> rectTransform();
  Ref<Canvas> canvas() const;
  Rect screenRect() const;

  // Whether the hit test finds this graphic at the screen point (its rectangle holds it).
  virtual bool Raycast(Vector2 screenPoint) const;

  // Tint over `color` that fades to `target` in `duration` seconds (unscaled when
  // ignoreTimeScale). Without useAlpha the tint's alpha is kept.
  void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha);
  // The tint now, and the colour to draw (color × tint).
  Color tintColor() const;
  Color drawColor() const { return color * tintColor(); }

 private:
  float Now() const;
  Color fadeFrom_ = Color::white();
  Color fadeTo_ = Color::white();
  float fadeStart_ = 0.0f;
  float fadeDuration_ = 0.0f;
  bool fadeUnscaled_ = true;
};

}  // namespace tl
