#include "platform/render/Shader.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace tl {
namespace {

struct ShaderTables {
  std::mutex mutex;
  std::map<std::string, int, std::less<>> ids;
  std::vector<std::string> names;
  std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders;
};

ShaderTables& T() {
  static ShaderTables t;
  return t;
}

}  // namespace

int Shader::PropertyToID(std::string_view name) {
  ShaderTables& t = T();
  std::lock_guard lock(t.mutex);
  auto it = t.ids.find(name);
  if (it != t.ids.end()) return it->second;
  int id = static_cast<int>(t.names.size());
  t.names.emplace_back(name);
  t.ids.emplace(std::string(name), id);
  return id;
}

std::string Shader::IDToProperty(int id) {
  ShaderTables& t = T();
  std::lock_guard lock(t.mutex);
  if (id < 0 || id >= static_cast<int>(t.names.size())) return {};
  return t.names[static_cast<std::size_t>(id)];
}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  if (name.empty()) throw std::invalid_argument("Shader::Find: empty shader name");
  ShaderTables& t = T();
  std::lock_guard lock(t.mutex);
  auto it = t.shaders.find(name);
  if (it != t.shaders.end()) return it->second;
  auto shader = std::make_shared<Shader>(std::string(name));
  t.shaders.emplace(std::string(name), shader);
  return shader;
}

}  // namespace tl
