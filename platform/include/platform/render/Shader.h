#pragma once
// Shaders are named programs of the drawing backend; here they carry a name and the
// process-wide table that maps property names to small integer ids.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tl {

class Shader {
 public:
  explicit Shader(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }

  // The same name always gives the same id within a process; different names, different ids.
  static int PropertyToID(std::string_view name);
  // The name registered for an id, or an empty string for an unknown id.
  static std::string IDToProperty(int id);
  // The shared shader of that name, or null when no shader of that name exists: the ones the
  // renderers draw (see BuiltinNames) and those added by Register. An empty name is refused
  // (std::invalid_argument).
  static std::shared_ptr<Shader> Find(std::string_view name);
  // Makes a shader of that name exist (a program a backend or the game provides) and returns it;
  // registering a name again returns the same shader.
  static std::shared_ptr<Shader> Register(std::string_view name);
  // Names of the shaders that exist from the start.
  static const std::vector<std::string_view>& BuiltinNames();

 private:
  std::string name_;
};

}  // namespace tl
