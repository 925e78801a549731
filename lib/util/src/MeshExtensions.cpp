/*
 * Fills a newly made mesh from the source's geometry and vertex attributes, then recalculates its
 * bounds once the vertices are in place; a null source throws.
 */
#include "util/MeshExtensions.h"

#include <stdexcept>

namespace tl {

std::shared_ptr<Mesh> MeshExtensions::Copy(const std::shared_ptr<const Mesh>& originMesh) {
  if (!originMesh) throw std::invalid_argument("MeshExtensions::Copy: no source mesh");
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices = originMesh->vertices;
  mesh->SetTriangles(originMesh->triangles);
  mesh->uv = originMesh->uv;
  mesh->normals = originMesh->normals;
  mesh->colors = originMesh->colors;
  mesh->tangents = originMesh->tangents;
  mesh->RecalculateBounds();  // bounds follow the vertices
  return mesh;
}

}  // namespace tl
