#pragma once
// Triangle mesh data: vertices, normals, texture coordinates, colours, tangents and index
// triples. Meshes are shared values (std::shared_ptr); the builders make the primitive
// shapes, centred on the origin, with outward normals and front faces that wind clockwise
// seen from outside (left-handed: y up, z forward).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/math/Vector4.h"

namespace tl {

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };

class Mesh {
 public:
  std::string name;
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uv;
  std::vector<Color> colors;
  std::vector<Vector4> tangents;
  std::vector<int> triangles;

  int vertexCount() const { return static_cast<int>(vertices.size()); }
  void Clear();
  // Checks that every index addresses a vertex and that the count is a multiple of three
  // (std::invalid_argument otherwise), then stores them.
  void SetTriangles(std::vector<int> indices);
  // Area-weighted vertex normals from the triangles.
  void RecalculateNormals();
  void RecalculateBounds();
  const Bounds& bounds() const { return bounds_; }
  // Bounds given by hand (what culling uses until the next RecalculateBounds).
  void set_bounds(const Bounds& b) { bounds_ = b; }

  // Replaces the vertices (or normals). Triangles that no longer fit are kept as they are until
  // SetTriangles: set the vertices first when both change.
  void SetVertices(std::vector<Vector3> v) { vertices = std::move(v); }
  void SetNormals(std::vector<Vector3> n) { normals = std::move(n); }

  // A mesh whose content changes often (every frame, say): the window keeps it in a streamed
  // buffer refilled on change instead of one made for content that stays.
  void MarkDynamic() { dynamic_ = true; }
  bool isDynamic() const noexcept { return dynamic_; }

  // Edge 1, centred.
  static std::shared_ptr<Mesh> Cube();
  // Radius 0.5.
  static std::shared_ptr<Mesh> Sphere(int longitudeSegments = 24, int latitudeSegments = 16);
  // Radius 0.5, total height 2, along y.
  static std::shared_ptr<Mesh> Capsule(int segments = 24, int capRings = 6);
  // Radius 0.5, height 2, along y, with caps.
  static std::shared_ptr<Mesh> Cylinder(int segments = 24);
  // 1 x 1 in the XY plane, facing -z (towards a camera looking along +z).
  static std::shared_ptr<Mesh> Quad();
  // 10 x 10 in the XZ plane, facing +y, made of 10 x 10 cells.
  static std::shared_ptr<Mesh> Plane();
  static std::shared_ptr<Mesh> Primitive(PrimitiveType type);

 private:
  Bounds bounds_;
  bool dynamic_ = false;
};

}  // namespace tl
