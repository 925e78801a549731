/*
 * Keeps the process-wide list of renderers and implements what renderer types share: registration,
 * material instancing and world bounds. A renderer enters the list in its constructor and leaves
 * it in its destructor, remembering its slot so that removal needs no search. Asking for material
 * or mesh gives the caller a private copy on first use, while the shared versions are handed out
 * as they are. Bounds take a local box through the object's transform and fall back to the
 * object's position when there is no geometry.
 */
#include "platform/render/Renderer.h"

#include <algorithm>

#include "RenderSystems.h"
#include "RendererRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/Shader.h"
#include "platform/render/SpriteRenderer.h"

namespace tl {
namespace render {

namespace {
struct Registry {
  std::vector<Renderer*> slots;
  // Count of null slots; it has to change together with slots, as LiveRendererCount subtracts it
  // from the size.
  std::size_t holes = 0;
};
Registry& Reg() {
  static Registry r;
  return r;
}
}  // namespace

// This is the live list itself. Creating a renderer may reallocate it and destroying one may shift
// its entries, so don't hold iterators or indices across either.
std::vector<Renderer*>& Renderers() { return Reg().slots; }
std::size_t LiveRendererCount() { return Reg().slots.size() - Reg().holes; }

}  // namespace render

struct RendererRegistryAccess {
  static void Add(Renderer* r) {
    auto& reg = render::Reg();
    r->registrySlot_ = reg.slots.size();
    reg.slots.push_back(r);
  }
  static void Remove(Renderer* r) {
    auto& reg = render::Reg();
    // The stored slot is trusted only if it still points back at r, so a second Remove changes
    // nothing and holes isn't counted twice.
    if (r->registrySlot_ >= reg.slots.size() || reg.slots[r->registrySlot_] != r) return;
    reg.slots[r->registrySlot_] = nullptr;
    ++reg.holes;
    // Compact (keeping the order) once at least half of the slots are holes: amortised O(1).
    if (reg.holes * 2 < reg.slots.size() && reg.holes < reg.slots.size()) return;
    std::size_t n = 0;
    for (Renderer* x : reg.slots) {
      if (!x) continue;
      // n never passes the read position, so packing in place overwrites nothing unread. The slot
      // number must move with the pointer, or a later Remove would miss it.
      x->registrySlot_ = n;
      reg.slots[n++] = x;
    }
    reg.slots.resize(n);
    reg.holes = 0;
  }
};

namespace render {
void AddRenderer(Renderer* r) { RendererRegistryAccess::Add(r); }
void RemoveRenderer(Renderer* r) { RendererRegistryAccess::Remove(r); }
}  // namespace render

namespace {

// Box around `local` transformed by the object's world placement.
Bounds TransformBounds(const Transform* t, const Bounds& local) {
  Bounds out;
  bool first = true;
  for (int i = 0; i < 8; ++i) {
    Vector3 lo = local.min(), hi = local.max();
    // The low three bits of i choose low or high per axis: i = 5 is binary 101 and gives hi.x,
    // lo.y, hi.z. After a rotation any of the eight corners can be the outermost one.
    Vector3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    Vector3 w = t->TransformPoint(corner);
    // The first corner replaces the default box, which would otherwise pull the origin into the
    // result.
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
  // The derived part isn't built yet at this point; adding merely stores the pointer and calls
  // nothing on it.
  render::AddRenderer(this);
  render::EnsureSystems();
}

// A copy registers itself under its own slot. instanced_ is not taken over, so the copy's first
// material() call clones again instead of editing the material it shares with the original.
Renderer::Renderer(const Renderer& other)
    : Component(other), sharedMaterials(other.sharedMaterials), sortingOrder(other.sortingOrder),
      sortingLayerID(other.sortingLayerID), enabled_(other.enabled_) {
  render::AddRenderer(this);
  render::EnsureSystems();
}

Renderer::~Renderer() { render::RemoveRenderer(this); }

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
  // The new material is shared, so the next material() call must copy it before handing it out.
  if (!instanced_.empty()) instanced_[0] = false;
}

// Replaces the slot's material with a private copy on first request and returns that same copy
// afterwards. A missing or null slot gives null.
Renderer::MaterialPtr Renderer::Instance(std::size_t slot) {
  if (slot >= sharedMaterials.size() || !sharedMaterials[slot]) return nullptr;
  // sharedMaterials can be grown directly, so the flags catch up here, with new slots counting as
  // shared.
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
  // Marks the material as already private, so material() returns the very object passed in.
  // set_sharedMaterial has left at least one slot, so index 0 exists even after the resize above.
  instanced_[0] = true;
}

std::vector<Renderer::MaterialPtr> Renderer::materials() {
  std::vector<MaterialPtr> out;
  out.reserve(sharedMaterials.size());
  // Null slots stay in the result as null, so its indices match sharedMaterials.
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

// Looks the filter up once and caches it. A failed lookup stores an empty reference, so the next
// call searches again and finds a filter added since.
MeshFilter* Renderer::meshFilter() const {
  GameObject* go = gameObjectPtr();
  if (!go) return nullptr;
  // A live component never moves to another object, and filters added later come after it.
  if (Component* c = meshFilter_.Get(); c && c->gameObjectPtr() == go)
    return static_cast<MeshFilter*>(c);
  Ref<MeshFilter> f = go->GetComponent<MeshFilter>();
  meshFilter_ = f;
  return f.Get();
}

Bounds MeshRenderer::bounds() const {
  GameObject* go = gameObjectPtr();
  if (!go) return {};
  const MeshFilter* f = meshFilter();
  if (!f || !f->sharedMesh) return Renderer::bounds();
  return TransformBounds(go->transformPtr(), f->sharedMesh->bounds());
}

Bounds SkinnedMeshRenderer::bounds() const {
  GameObject* go = gameObjectPtr();
  if (!go || !sharedMesh) return Renderer::bounds();
  return TransformBounds(go->transformPtr(), sharedMesh->bounds());
}

SpriteRenderer::SpriteRenderer() {
  // One default material is created with the first sprite renderer and shared by later ones;
  // material() still gives each its own copy.
  static const std::shared_ptr<Material> kDefault =
      Material::Create("Sprites-Default", Shader::Find("Sprites/Default"));
  sharedMaterials.push_back(kDefault);
}

Bounds SpriteRenderer::bounds() const {
  GameObject* go = gameObjectPtr();
  if (!go || !sprite) return Renderer::bounds();
  const Vector2 size = sprite->worldSize();
  const Vector2 pivot = sprite->pivot();
  // The pivot is a fraction of the size: a 2 x 1 sprite with pivot (0.5, 0) spans x from -1 to 1
  // and y from 0 to 1, flat at z = 0.
  const Vector3 lo(-pivot.x * size.x, -pivot.y * size.y, 0.0f);
  Bounds local;
  local.SetMinMax(lo, lo + Vector3(size.x, size.y, 0.0f));
  return TransformBounds(go->transformPtr(), local);
}

// The first call swaps sharedMesh for a private copy, so edits through the result don't reach
// other users of the original mesh.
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
