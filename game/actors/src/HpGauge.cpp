/*
 * Drives a gauge's fill through a float property of its renderer's material, fetched once, in
 * Start or in an earlier SetHP, whichever comes first.
 */
#include "actors/HpGauge.h"

#include "platform/render/Shader.h"

namespace tl {

int HpGauge::Cutoff() {
  static const int id = Shader::PropertyToID("_Value1");
  return id;
}

void HpGauge::Start() {
  if (!isInited) Init();
}

void HpGauge::Init() {
  isInited = true;
  if (_renderer) _material = _renderer->material();
}

void HpGauge::Show() { gameObject()->SetActive(true); }
void HpGauge::Hide() { gameObject()->SetActive(false); }

void HpGauge::SetHP(float fill) {
  if (!isInited) Init();
  if (_material) _material->SetFloat(Cutoff(), fill);
}

}  // namespace tl
