#pragma once
// Base of everything drawn in the world: material slots and a switch. The rendering model is
// data only; a backend draws it from the render hook (platform/render/Graphics.h).
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Bounds.h"
#include "platform/render/Material.h"

namespace tl {

class MeshFilter;

class Renderer : public Component {
 public:
  using MaterialPtr = std::shared_ptr<Material>;

  // The materials shared with other renderers, one per slot (entries may be null).
  std::vector<MaterialPtr> sharedMaterials;
  int sortingOrder = 0;
  int sortingLayerID = 0;

  Renderer();
  // The copy shares the materials but not the instances made by material()/materials().
  Renderer(const Renderer& other);
  ~Renderer() override;

  bool enabled() const noexcept { return enabled_; }
  void set_enabled(bool value) noexcept { enabled_ = value; }
  // Enabled, on an active object.
  bool isVisible() const;

  // Slot 0: shared, or this renderer's own copy (made on the first call, named
  // "<name> (Instance)", and put into the slot so later changes affect only this renderer).
  // Null when the renderer has no material.
  MaterialPtr sharedMaterial() const;
  void set_sharedMaterial(MaterialPtr material);
  MaterialPtr material();
  void set_material(MaterialPtr material);
  // Own copies of every slot.
  std::vector<MaterialPtr> materials();
  void SetMaterials(std::vector<MaterialPtr> materials);
  void set_materials(std::vector<MaterialPtr> m) { SetMaterials(std::move(m)); }

  // World-space box of what is drawn (the object's position when unknown).
  virtual Bounds bounds() const;

  // The first MeshFilter on the renderer's object, or null. Remembered between calls (a handle
  // that empties when the filter is destroyed) and looked up again once it is gone.
  MeshFilter* meshFilter() const;

 private:
  MaterialPtr Instance(std::size_t slot);
  bool enabled_ = true;
  std::vector<bool> instanced_;
  // Slot in the list of live renderers, so that leaving it needs no search.
  std::size_t registrySlot_ = 0;
  mutable Ref<Component> meshFilter_;
  friend struct RendererRegistryAccess;
};

}  // namespace tl
