#include "platform/Renderer.h"

#include <algorithm>

#include "RenderSystems.h"
#include "RendererRegistry.h"
#include "platform/GameObject.h"
#include "platform/MeshFilter.h"
#include "platform/MeshRenderer.h"
#include "platform/SkinnedMeshRenderer.h"
#include "platform/Transform.h"

namespace tl {
namespace render {

std::vector<Renderer*>& Renderers() {
  static std::vector<Renderer*> r;
  return r;
}

}  // namespace render

namespace {

// Box around `local` transformed by the object's world placement.
Bounds TransformBounds(const Transform* t, const Bounds& local) {
  Bounds out;
  bool first = true;
  for (int i = 0; i < 8; ++i) {
    Vector3 lo = local.min(), hi = local.max();
    Vector3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    Vector3 w = t->TransformPoint(corner);
    if (first) {
      out.center = w;
      out.extents = Vector3::zero();
      first = false;
    } else {
      out.Encapsulate(w);
    }
  }
  return out;
}

}  // namespace

Renderer::Renderer() {
  render::Renderers().push_back(this);
  render::EnsureSystems();
}

Renderer::Renderer(const Renderer& other)
    : Component(other), sharedMaterials(other.sharedMaterials), sortingOrder(other.sortingOrder),
      sortingLayerID(other.sortingLayerID), enabled_(other.enabled_) {
  render::Renderers().push_back(this);
  render::EnsureSystems();
}

Renderer::~Renderer() {
  auto& r = render::Renderers();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

bool Renderer::isVisible() const {
  GameObject* go = gameObjectPtr();
  return enabled_ && go && go->activeInHierarchy();
}

Renderer::MaterialPtr Renderer::sharedMaterial() const {
  return sharedMaterials.empty() ? nullptr : sharedMaterials[0];
}

void Renderer::set_sharedMaterial(MaterialPtr material) {
  if (sharedMaterials.empty())
    sharedMaterials.push_back(std::move(material));
  else
    sharedMaterials[0] = std::move(material);
  if (!instanced_.empty()) instanced_[0] = false;
}

Renderer::MaterialPtr Renderer::Instance(std::size_t slot) {
  if (slot >= sharedMaterials.size() || !sharedMaterials[slot]) return nullptr;
  if (instanced_.size() < sharedMaterials.size()) instanced_.resize(sharedMaterials.size(), false);
  if (!instanced_[slot]) {
    auto copy = std::make_shared<Material>(*sharedMaterials[slot]);
    copy->name = sharedMaterials[slot]->name + " (Instance)";
    sharedMaterials[slot] = std::move(copy);
    instanced_[slot] = true;
  }
  return sharedMaterials[slot];
}

Renderer::MaterialPtr Renderer::material() { return Instance(0); }

void Renderer::set_material(MaterialPtr material) {
  set_sharedMaterial(std::move(material));
  if (instanced_.empty()) instanced_.resize(sharedMaterials.size(), false);
  instanced_[0] = true;
}

std::vector<Renderer::MaterialPtr> Renderer::materials() {
  std::vector<MaterialPtr> out;
  out.reserve(sharedMaterials.size());
  for (std::size_t i = 0; i < sharedMaterials.size(); ++i) out.push_back(Instance(i));
  return out;
}

void Renderer::SetMaterials(std::vector<MaterialPtr> materials) {
  sharedMaterials = std::move(materials);
  // Materials handed over explicitly are this renderer's own from now on.
  instanced_.assign(sharedMaterials.size(), true);
}

Bounds Renderer::bounds() const {
  Bounds b;
  if (GameObject* go = gameObjectPtr()) b.center = go->transformPtr()->position();
  return b;
}

Bounds MeshRenderer::bounds() const {
  GameObject* go = gameObjectPtr();
  if (!go) return {};
  Ref<MeshFilter> f = go->GetComponent<MeshFilter>();
  if (!f || !f->sharedMesh) return Renderer::bounds();
  return TransformBounds(go->transformPtr(), f->sharedMesh->bounds());
}

Bounds SkinnedMeshRenderer::bounds() const {
  GameObject* go = gameObjectPtr();
  if (!go || !sharedMesh) return Renderer::bounds();
  return TransformBounds(go->transformPtr(), sharedMesh->bounds());
}

std::shared_ptr<Mesh> MeshFilter::mesh() {
  if (!sharedMesh) return nullptr;
  if (!instanced_) {
    auto copy = std::make_shared<Mesh>(*sharedMesh);
    copy->name = sharedMesh->name + " Instance";
    sharedMesh = std::move(copy);
    instanced_ = true;
  }
  return sharedMesh;
}

}  // namespace tl
