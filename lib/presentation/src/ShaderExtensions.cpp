/*
 * Wraps a shader in a material that carries the shader's name and is flagged HideAndDontSave.
 */
#include "presentation/ShaderExtensions.h"

namespace tl {

std::shared_ptr<Material> ShaderExtensions::CreateHiddenMaterial(std::shared_ptr<Shader> shader) {
  std::string name = shader ? shader->name() : std::string();
  auto m = Material::Create(std::move(name), std::move(shader));
  m->hideFlags = HideFlags::HideAndDontSave;
  return m;
}

}  // namespace tl
