/*
 * Plays a one-shot burst on start: it scales, lifts and turns the "Parts" child, or the object
 * itself, while its renderers fade, with one duration for all the tweens.
 */
#include "scene/FxBurst.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/tween/Tween.h"

namespace tl {

void FxBurst::Start() {
  Ref<Transform> parts = transform()->Find("Parts");
  if (!parts) parts = transform();
  // A zero or negative duration becomes 0.01, so no tween is given a length of nothing.
  float d = duration > 0.0f ? duration : 0.01f;
  Vector3 base = parts->localScale();
  parts->set_localScale(base * startScale);
  // The base scale was read before startScale went on, so both factors apply to the authored size
  // and do not compound.
  Tweens::Scale(parts, base * endScale, d).SetEase(ease);
  if (rise != 0.0f) Tweens::LocalMoveY(parts, parts->localPosition().y + rise, d).SetEase(Ease::OutQuad);
  if (spin != 0.0f) {
    Vector3 e = parts->localRotation().eulerAngles();
    Tweens::LocalRotate(parts, Vector3(e.x, e.y + spin, e.z), d).SetEase(Ease::OutQuad);
  }
  for (const Ref<Renderer>& r : GetComponentsInChildren<Renderer>()) {
    // Each copy fades its own instance of the material.
    std::shared_ptr<Material> m = r->material();
    if (!m) continue;
    Color from = m->color();
    // endAlpha is a factor: 0.5 with endAlpha 0.5 ends at 0.25.
    Color to(from.r, from.g, from.b, from.a * endAlpha);
    Tweens::To([m] { return m->color(); }, [m](Color c) { m->SetColor(c); }, to, d,
               Ref<Object>(r->gameObject()))
        .SetEase(Ease::InQuad);
  }
}

}  // namespace tl
