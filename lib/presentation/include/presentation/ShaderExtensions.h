#pragma once
// Helpers around shaders.
#include <memory>

#include "platform/render/Material.h"
#include "platform/render/Shader.h"

namespace tl {

struct ShaderExtensions {
  // A new material of `shader` for run-time use only: hidden from the editor and never saved
  // with a scene. Named after the shader.
  static std::shared_ptr<Material> CreateHiddenMaterial(std::shared_ptr<Shader> shader);
};

}  // namespace tl
