#pragma once
#include <memory>

#include "platform/core/MonoBehaviour.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

namespace tl {

// The bar above an enemy showing the fraction of HP left.
class HpGauge : public MonoBehaviour {
 public:
  Ref<Renderer> _renderer;

  static int Cutoff();  // material property id of "_Value1"

  void Start() override;
  void Init();
  void Show();
  void Hide();
  void SetHP(float fill);

 private:
  std::shared_ptr<Material> _material;
  bool isInited = false;
};

}  // namespace tl
