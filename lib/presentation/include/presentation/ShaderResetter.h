#pragma once
// Re-binds materials to shaders by name once, when the scene starts (materials saved with a
// scene may point at shaders that are loaded again at run time), then removes itself. A shader
// that cannot be found is a warning "<name> not exists shader." and that target is left as it is.
#include <string>
#include <vector>

#include "platform/core/MonoBehaviour.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Image.h"

namespace tl {

class ShaderResetter : public MonoBehaviour {
 public:
  struct ResetTarget {
    std::string shaderName;
    std::vector<Ref<Renderer>> renderers;
    std::vector<Ref<Image>> images;
  };

  std::vector<ResetTarget> resetTargets;
  bool reseted = false;  // kept with the scene: a scene saved after a reset does not reset again

  void Awake() override;
  void Reset();
};

}  // namespace tl
