#pragma once
// Shaders are named programs of the drawing backend; here they carry a name and the
// process-wide table that maps property names to small integer ids.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tl {

class Shader {
 public:
  // Tags say what kind of thing a shader draws (e.g. "RenderType" = "Opaque"): name -> value.
  using Tags = std::map<std::string, std::string, std::less<>>;

  explicit Shader(std::string name, Tags tags = {}) : name_(std::move(name)) {
    passes_.push_back(std::move(tags));
  }

  const std::string& name() const { return name_; }

  // A shader has one pass or more, each with its own tags; the first pass's tags are the
  // shader's own. A replacement shader has a pass for each kind of object it redraws.
  const std::vector<Tags>& passes() const { return passes_; }
  void AddPass(Tags tags) { passes_.push_back(std::move(tags)); }
  // The first pass's tag `name`, or an empty string.
  std::string GetTag(std::string_view tag) const;
  void SetTag(std::string_view tag, std::string value);

  // Which pass of `replacement` draws an object whose own shader is `own`, for a render with
  // `replacement` and `tag`: with an empty tag, pass 0 draws every object; with a tag, the first
  // pass whose tag has the same (non-empty) value as the object's shader's, or -1: the object is
  // not drawn.
  static int ReplacementPass(const Shader& replacement, std::string_view tag, const Shader* own);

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
  // Names of the shaders that exist from the start. Their tag "RenderType" is "Opaque" for the
  // solid ones, "Transparent" for sprites, UI and particles; the hidden ones have no tags.
  static const std::vector<std::string_view>& BuiltinNames();

 private:
  std::string name_;
  std::vector<Tags> passes_;
};

}  // namespace tl
