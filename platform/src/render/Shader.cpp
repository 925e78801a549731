/*
 * Keeps two process-wide tables behind one mutex: property names with their integer ids, and
 * shaders by name. Find and Register share one lookup, which fills in the built-in shaders the
 * first time it runs. Each shader carries tags per pass, and ReplacementPass compares them to
 * choose which pass of a replacement shader stands in for an object's own. Reading and setting
 * tags does not take the mutex.
 */
#include "platform/render/Shader.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace tl {
namespace {

struct ShaderTables {
  std::mutex mutex;
  // The transparent comparator std::less<> lets a string_view be looked up without building a
  // string.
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
  // An id is the name's index in names: the first name asked for gets 0, the next new one 1, and
  // asking for the first again gives 0. Nothing is removed, so ids stay valid while the process
  // runs, but they depend on the order of requests and must not be stored in files.
  int id = static_cast<int>(t.names.size());
  t.names.emplace_back(name);
  t.ids.emplace(std::string(name), id);
  return id;
}

std::string Shader::IDToProperty(int id) {
  ShaderTables& t = T();
  std::lock_guard lock(t.mutex);
  // An id that was not handed out gives an empty string instead of an error.
  if (id < 0 || id >= static_cast<int>(t.names.size())) return {};
  return t.names[static_cast<std::size_t>(id)];
}

const std::vector<std::string_view>& Shader::BuiltinNames() {
  static const std::vector<std::string_view> names = {
      "Standard",          // lit by the sun and the sky
      "Unlit/Color",       // "_Color" as it is
      "Unlit/Texture",     // "_MainTex" as it is
      "Sprites/Default",   // sprites and UI images
      "Sprites/Gauge",     // a bar facing the screen
      "Sprites/TexLerp",   // a blend of "_MainTex" and "_SubTex"
      "UI/Default",
      "Particles/Alpha",     // particles and lines, blended by their alpha
      "Particles/Additive",  // particles and lines, added onto what lies behind
      "Hidden/BlitCopy",     // full-picture copies
      "Hidden/POMELOLib/Outline/FlatColor",
      "Hidden/POMELOLib/Outline/Halo",
      "Hidden/POMELOLib/Outline/Blur",
  };
  return names;
}

namespace {

std::shared_ptr<Shader> Lookup(ShaderTables& t, std::string_view name) {
  // The caller must hold the mutex. Filling the table before the first search means that
  // registering a built-in name finds the tagged built-in shader and does not create a bare one.
  if (t.shaders.empty())
    for (std::string_view n : Shader::BuiltinNames()) {
      Shader::Tags tags;
      // "Unlit/Color" becomes Opaque and "Sprites/Default" Transparent, while a "Hidden/" shader
      // gets no RenderType, so a replacement by that tag passes it over.
      if (n == "Standard" || n.substr(0, 6) == "Unlit/") tags["RenderType"] = "Opaque";
      else if (n.substr(0, 7) != "Hidden/") tags["RenderType"] = "Transparent";
      t.shaders.emplace(std::string(n), std::make_shared<Shader>(std::string(n), std::move(tags)));
    }
  auto it = t.shaders.find(name);
  return it == t.shaders.end() ? nullptr : it->second;
}

}  // namespace

std::string Shader::GetTag(std::string_view tag) const {
  // The shader's own tags are those of its first pass, so passes_ must not be empty.
  auto it = passes_.front().find(tag);
  return it == passes_.front().end() ? std::string() : it->second;
}

void Shader::SetTag(std::string_view tag, std::string value) {
  passes_.front().insert_or_assign(std::string(tag), std::move(value));
}

// Returns the first pass of the replacement whose tag has the same value as the object's own
// shader, or -1 when none fits. With an own RenderType of Transparent and replacement passes
// tagged Opaque and Transparent, the result is 1. An empty tag asks for no matching and takes pass
// 0, even without an own shader.
int Shader::ReplacementPass(const Shader& replacement, std::string_view tag, const Shader* own) {
  if (tag.empty()) return 0;
  if (!own) return -1;
  auto mine = own->passes_.front().find(tag);
  if (mine == own->passes_.front().end() || mine->second.empty()) return -1;
  for (std::size_t i = 0; i < replacement.passes_.size(); ++i) {
    auto it = replacement.passes_[i].find(tag);
    if (it != replacement.passes_[i].end() && it->second == mine->second) return static_cast<int>(i);
  }
  return -1;
}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  if (name.empty()) throw std::invalid_argument("Shader::Find: empty shader name");
  ShaderTables& t = T();
  std::lock_guard lock(t.mutex);
  // An unknown name gives null here, where Register would create the shader.
  return Lookup(t, name);
}

std::shared_ptr<Shader> Shader::Register(std::string_view name) {
  if (name.empty()) throw std::invalid_argument("Shader::Register: empty shader name");
  ShaderTables& t = T();
  std::lock_guard lock(t.mutex);
  if (auto found = Lookup(t, name)) return found;
  auto shader = std::make_shared<Shader>(std::string(name));
  t.shaders.emplace(std::string(name), shader);
  return shader;
}

}  // namespace tl
