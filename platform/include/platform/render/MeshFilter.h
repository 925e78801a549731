#pragma once
#include <memory>

#include "platform/core/Component.h"
#include "platform/render/Mesh.h"

namespace tl {

// The mesh a MeshRenderer on the same object draws.
class MeshFilter : public Component {
 public:
  std::shared_ptr<Mesh> sharedMesh;

  MeshFilter() = default;
  // The copy shares the mesh, not the instance made by mesh().
  MeshFilter(const MeshFilter& other) : Component(other), sharedMesh(other.sharedMesh) {}

  // This filter's own copy of the mesh (made on the first call); null without a mesh.
  std::shared_ptr<Mesh> mesh();
  void set_mesh(std::shared_ptr<Mesh> m) {
    sharedMesh = std::move(m);
    instanced_ = true;
  }

 private:
  bool instanced_ = false;
};

}  // namespace tl
