#pragma once
#include <memory>

#include "platform/render/Mesh.h"

namespace tl {

class MeshExtensions {
 public:
  // A new mesh with the source's vertices, triangles, first texture coordinates, normals,
  // colours and tangents, set in that order; nothing else (such as the name) is copied.
  // Throws std::invalid_argument for a missing source.
  static std::shared_ptr<Mesh> Copy(const std::shared_ptr<const Mesh>& originMesh);
};

}  // namespace tl
