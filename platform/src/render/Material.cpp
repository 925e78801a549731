/*
 * Keeps shader property values in a table keyed by integer id, next to a list of enabled keywords.
 * A slot holds one of several value types; the typed getters go through Find, convert between
 * related types, and fall back to zero, transparent black or null when the slot is missing or of
 * another kind. Texture offset and scale share one vector under a derived id, so each of their
 * setters reads the stored vector before writing it back.
 */
#include "platform/render/Material.h"

#include <algorithm>
#include <string>

namespace tl {
namespace {

int StId(std::string_view name, const char* suffix) {
  std::string key(name);
  key += suffix;
  return Shader::PropertyToID(key);
}

}  // namespace

Material::Material(std::shared_ptr<Shader> shader, std::string name_)
    : name(std::move(name_)), shader_(std::move(shader)) {}

std::shared_ptr<Material> Material::Create(std::string name, std::shared_ptr<Shader> shader) {
  return std::make_shared<Material>(std::move(shader), std::move(name));
}

int Material::ColorId() {
  // The static resolves the id on the first call and later calls reuse it.
  static const int id = Shader::PropertyToID("_Color");
  return id;
}

int Material::MainTexId() {
  static const int id = Shader::PropertyToID("_MainTex");
  return id;
}

// The result points into props_, so use it before the table is changed.
const Material::Value* Material::Find(int id) const {
  auto it = props_.find(id);
  return it == props_.end() ? nullptr : &it->second;
}

bool Material::HasProperty(int id) const { return Find(id) != nullptr; }

float Material::GetFloat(int id) const {
  const Value* v = Find(id);
  if (!v) return 0.0f;
  if (auto f = std::get_if<float>(v)) return *f;
  if (auto i = std::get_if<int>(v)) return static_cast<float>(*i);
  return 0.0f;
}

int Material::GetInt(int id) const {
  const Value* v = Find(id);
  if (!v) return 0;
  if (auto i = std::get_if<int>(v)) return *i;
  // The cast drops the fraction towards zero: 2.9 reads as 2 and -2.9 as -2.
  if (auto f = std::get_if<float>(v)) return static_cast<int>(*f);
  return 0;
}

Color Material::GetColor(int id) const {
  const Value* v = Find(id);
  if (!v) return Color(0, 0, 0, 0);
  if (auto c = std::get_if<Color>(v)) return *c;
  if (auto q = std::get_if<Vector4>(v)) return {q->x, q->y, q->z, q->w};
  return Color(0, 0, 0, 0);
}

Vector4 Material::GetVector(int id) const {
  const Value* v = Find(id);
  if (!v) return {};
  if (auto q = std::get_if<Vector4>(v)) return *q;
  if (auto c = std::get_if<Color>(v)) return Vector4(*c);
  return {};
}

Material::TexturePtr Material::GetTexture(int id) const {
  const Value* v = Find(id);
  if (!v) return nullptr;
  if (auto t = std::get_if<TexturePtr>(v)) return *t;
  return nullptr;
}

// Offset and scale live beside the texture as "<name>_ST", like the usual shader convention:
// (scale.x, scale.y, offset.x, offset.y).
void Material::SetTextureOffset(std::string_view name, Vector2 offset) {
  int id = StId(name, "_ST");
  // With nothing stored yet, start from scale 1, or setting just the offset would leave a scale of
  // 0. Offset (0.5, 0) on a fresh material stores (1, 1, 0.5, 0).
  Vector4 st = HasProperty(id) ? GetVector(id) : Vector4(1, 1, 0, 0);
  st.z = offset.x;
  st.w = offset.y;
  SetVector(id, st);
}

Vector2 Material::GetTextureOffset(std::string_view name) const {
  int id = StId(name, "_ST");
  if (!HasProperty(id)) return {0, 0};
  Vector4 st = GetVector(id);
  return {st.z, st.w};
}

void Material::SetTextureScale(std::string_view name, Vector2 scale) {
  int id = StId(name, "_ST");
  // Starting from the stored vector keeps an earlier offset: (1, 1, 0.5, 0) with scale (2, 3)
  // becomes (2, 3, 0.5, 0).
  Vector4 st = HasProperty(id) ? GetVector(id) : Vector4(1, 1, 0, 0);
  st.x = scale.x;
  st.y = scale.y;
  SetVector(id, st);
}

Vector2 Material::GetTextureScale(std::string_view name) const {
  int id = StId(name, "_ST");
  if (!HasProperty(id)) return {1, 1};
  Vector4 st = GetVector(id);
  return {st.x, st.y};
}

// An unset colour reads as white here, while GetColor would give transparent black for the same
// missing slot.
Color Material::color() const { return HasProperty(ColorId()) ? GetColor(ColorId()) : Color::white(); }

void Material::EnableKeyword(std::string_view keyword) {
  // Enabling a keyword twice leaves one entry.
  if (!IsKeywordEnabled(keyword)) keywords_.emplace_back(keyword);
}

void Material::DisableKeyword(std::string_view keyword) {
  keywords_.erase(std::remove(keywords_.begin(), keywords_.end(), keyword), keywords_.end());
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
  return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

}  // namespace tl
