#pragma once
// Pushes up to three designer-set colours into the material slots of the renderer on its object,
// each time one of them changes (checked after all frame work).
#include "platform/math/Color.h"
#include "platform/render/Renderer.h"
#include "platform/core/MonoBehaviour.h"

namespace tl {

class MaterialColorChanger : public MonoBehaviour {
 public:
  Color color1 = Color::white();
  Color color2 = Color::white();
  Color color3 = Color::white();
  Ref<Renderer> _renderer;  // found when created
  Color prevColor1 = Color::white();
  Color prevColor2 = Color::white();
  Color prevColor3 = Color::white();

  void Awake() override;
  void LateUpdate() override;

  // Whether two colours differ: the summed squared channel differences reach 1e-5 squared.
  static bool Differs(Color a, Color b);

 private:
  void Sync(const Color& wanted, Color& prev, std::size_t slot);
};

}  // namespace tl
