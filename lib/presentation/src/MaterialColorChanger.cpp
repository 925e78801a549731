/*
 * Copies three colour fields into the first three material slots of a renderer, writing only when
 * a field differs from the colour last applied. Awake takes the remembered colours from the shared
 * materials, and LateUpdate then syncs the slots.
 */
#include "presentation/MaterialColorChanger.h"

namespace tl {

bool MaterialColorChanger::Differs(Color a, Color b) {
  float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
  // This is a squared distance, so colours less than about 0.00001 apart count as equal.
  return dr * dr + dg * dg + db * db + da * da >= 9.9999994e-11f;
}

void MaterialColorChanger::Awake() {
  _renderer = GetComponent<Renderer>();
  if (!_renderer) return;
  const auto& shared = _renderer->sharedMaterials;
  auto slotColor = [&](std::size_t slot, Color fallback) {
    // An empty slot counts as white. A slot that does not exist takes the field's own colour, so
    // it shows no difference at first.
    if (slot < shared.size()) return shared[slot] ? shared[slot]->color() : Color::white();
    return fallback;
  };
  prevColor1 = slotColor(0, color1);
  prevColor2 = slotColor(1, color2);
  prevColor3 = slotColor(2, color3);
}

void MaterialColorChanger::Sync(const Color& wanted, Color& prev, std::size_t slot) {
  if (!Differs(wanted, prev)) return;
  // A slot the renderer does not have is never written.
  if (slot >= _renderer->sharedMaterials.size()) return;
  std::vector<Renderer::MaterialPtr> own = _renderer->materials();
  if (own[slot]) own[slot]->SetColor(wanted);
  prev = wanted;
}

void MaterialColorChanger::LateUpdate() {
  if (!_renderer) return;
  Sync(color1, prevColor1, 0);
  Sync(color2, prevColor2, 1);
  Sync(color3, prevColor3, 2);
}

}  // namespace tl
