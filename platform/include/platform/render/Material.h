#pragma once
// A material: a shader and a set of named properties (floats, ints, colours, vectors,
// textures with offset and scale). Materials are shared values: renderers hold them through
// std::shared_ptr, and a renderer's own instance is a copy made on first request.
// Textures are held by property name ("_MainTex" the main picture; blend shaders read more, such
// as "Sprites/TexLerp", which shows "_MainTex" at a "_TexLerp" of 0, "_SubTex" at 1 and a linear
// mix between).
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector4.h"
#include "platform/render/Shader.h"
#include "platform/texture/Texture.h"

namespace tl {

// How the editor and scene saving treat an object made at run time.
enum class HideFlags : int {
  None = 0,
  HideInHierarchy = 1,
  HideInInspector = 2,
  DontSave = 4,  // never written with a scene
  HideAndDontSave = 7,
};

class Material {
 public:
  using TexturePtr = std::shared_ptr<Texture>;
  using Value = std::variant<float, int, Color, Vector4, TexturePtr>;

  std::string name;
  int renderQueue = 2000;
  HideFlags hideFlags = HideFlags::None;

  explicit Material(std::shared_ptr<Shader> shader = nullptr, std::string name = {});
  Material(const Material&) = default;
  Material& operator=(const Material&) = default;

  static std::shared_ptr<Material> Create(std::string name = {},
                                          std::shared_ptr<Shader> shader = nullptr);

  const std::shared_ptr<Shader>& shader() const { return shader_; }
  void SetShader(std::shared_ptr<Shader> shader) { shader_ = std::move(shader); }

  bool HasProperty(int id) const;
  bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }

  // Getters return the stored value; a property never set reads as 0 (colours: all zero,
  // textures: none). Ints and floats convert into each other.
  void SetFloat(int id, float value) { props_[id] = value; }
  void SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyToID(name), value); }
  float GetFloat(int id) const;
  float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }

  void SetInt(int id, int value) { props_[id] = value; }
  void SetInt(std::string_view name, int value) { SetInt(Shader::PropertyToID(name), value); }
  int GetInt(int id) const;
  int GetInt(std::string_view name) const { return GetInt(Shader::PropertyToID(name)); }

  void SetColor(int id, Color value) { props_[id] = value; }
  void SetColor(std::string_view name, Color value) { SetColor(Shader::PropertyToID(name), value); }
  Color GetColor(int id) const;
  Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }

  void SetVector(int id, Vector4 value) { props_[id] = value; }
  void SetVector(std::string_view name, Vector4 value) { SetVector(Shader::PropertyToID(name), value); }
  Vector4 GetVector(int id) const;
  Vector4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }

  void SetTexture(int id, TexturePtr texture) { props_[id] = std::move(texture); }
  void SetTexture(std::string_view name, TexturePtr texture) {
    SetTexture(Shader::PropertyToID(name), std::move(texture));
  }
  TexturePtr GetTexture(int id) const;
  TexturePtr GetTexture(std::string_view name) const { return GetTexture(Shader::PropertyToID(name)); }

  // Offset and scale of a texture property (defaults (0, 0) and (1, 1)).
  void SetTextureOffset(std::string_view name, Vector2 offset);
  Vector2 GetTextureOffset(std::string_view name) const;
  void SetTextureScale(std::string_view name, Vector2 scale);
  Vector2 GetTextureScale(std::string_view name) const;

  // The main colour ("_Color", white until set) and main texture ("_MainTex").
  Color color() const;
  void SetColor(Color value) { SetColor(ColorId(), value); }
  TexturePtr mainTexture() const { return GetTexture(MainTexId()); }
  void SetMainTexture(TexturePtr texture) { SetTexture(MainTexId(), std::move(texture)); }
  Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
  void SetMainTextureOffset(Vector2 offset) { SetTextureOffset("_MainTex", offset); }
  Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
  void SetMainTextureScale(Vector2 scale) { SetTextureScale("_MainTex", scale); }

  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;
  const std::vector<std::string>& shaderKeywords() const { return keywords_; }

  // Every property set so far, by id (for backends that draw the material).
  const std::unordered_map<int, Value>& properties() const { return props_; }

 private:
  static int ColorId();
  static int MainTexId();
  const Value* Find(int id) const;

  std::shared_ptr<Shader> shader_;
  std::unordered_map<int, Value> props_;
  std::vector<std::string> keywords_;
};

}  // namespace tl
