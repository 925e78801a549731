/*
 * Holds triangle mesh data and builds the primitive shapes. Round shapes describe a profile that
 * AddRevolution sweeps around y, with AddDisc adding flat caps; the cube, quad and plane write
 * their vertices directly. Each builder ends in Finish, which names the mesh and computes its
 * bounds. Triangles wind clockwise seen from the front, and RecalculateNormals relies on the same
 * winding. Vertices must be in place before SetTriangles, which checks indices against them.
 */
#include "platform/render/Mesh.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace tl {
namespace {

constexpr float kPi = 3.14159265358979f;

// Appends a surface of revolution about y: rings from bottom to top, each ring a list of
// (radius, height, normal) samples; vertices repeat the seam so texture coordinates wrap.
struct ProfilePoint {
  float radius, y;
  Vector2 normal;  // (radial, vertical)
};

// Needs at least two rings, as the v coordinate divides by rings - 1, and at least one segment.
// Appends to whatever the mesh already holds, so indices are offset by the vertex count on entry.
void AddRevolution(Mesh& m, const std::vector<ProfilePoint>& profile, int segments) {
  int base = m.vertexCount();
  int rings = static_cast<int>(profile.size());
  for (int r = 0; r < rings; ++r) {
    const ProfilePoint& p = profile[static_cast<std::size_t>(r)];
    // Runs to segments inclusive: the last vertex sits where the first does but carries u = 1
    // instead of 0, so the texture doesn't run backwards across the last quad.
    for (int s = 0; s <= segments; ++s) {
      float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      float c = std::cos(a), sn = std::sin(a);
      m.vertices.emplace_back(p.radius * c, p.y, p.radius * sn);
      m.normals.push_back(Vector3(p.normal.x * c, p.normal.y, p.normal.x * sn).normalized());
      m.uv.emplace_back(static_cast<float>(s) / static_cast<float>(segments),
                        static_cast<float>(r) / static_cast<float>(rings - 1));
    }
  }
  int stride = segments + 1;
  for (int r = 0; r + 1 < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      // a and b are neighbours on the lower ring, c and d lie above them. With 8 segments the
      // stride is 9, so ring 1, segment 2 at base 0 gives a = 11, b = 12, c = 20, d = 21.
      int a = base + r * stride + s, b = a + 1, c = a + stride, d = c + 1;
      // Clockwise seen from outside.
      m.triangles.insert(m.triangles.end(), {a, c, b, b, c, d});
    }
  }
}

// Builds a fan around a centre vertex. It has its own rim vertices, because a rim shared with a
// side wall would need two different normals at the same point.
void AddDisc(Mesh& m, float y, float radius, bool up, int segments) {
  int center = m.vertexCount();
  Vector3 n = up ? Vector3::up() : Vector3::down();
  m.vertices.emplace_back(0.0f, y, 0.0f);
  m.normals.push_back(n);
  m.uv.emplace_back(0.5f, 0.5f);
  for (int s = 0; s <= segments; ++s) {
    float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
    m.vertices.emplace_back(radius * std::cos(a), y, radius * std::sin(a));
    m.normals.push_back(n);
    m.uv.emplace_back(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
  }
  for (int s = 0; s < segments; ++s) {
    int a = center + 1 + s, b = a + 1;
    // The angle grows from x towards z, which runs counter-clockwise seen from above, so the upper
    // face swaps a and b to stay clockwise from its own side.
    if (up)
      m.triangles.insert(m.triangles.end(), {center, b, a});
    else
      m.triangles.insert(m.triangles.end(), {center, a, b});
  }
}

// Bounds aren't updated as vertices are appended, so this has to come after the last vertex is in.
std::shared_ptr<Mesh> Finish(std::shared_ptr<Mesh> m, const char* name) {
  m->name = name;
  m->RecalculateBounds();
  return m;
}

}  // namespace

void Mesh::Clear() {
  vertices.clear();
  normals.clear();
  uv.clear();
  colors.clear();
  tangents.clear();
  triangles.clear();
  bounds_ = Bounds();
}

// Both checks run before the assignment, so a throw leaves the old triangles in place. Set the
// vertices first: on an empty mesh any index is out of range.
void Mesh::SetTriangles(std::vector<int> indices) {
  if (indices.size() % 3 != 0)
    throw std::invalid_argument("Mesh::SetTriangles: index count " + std::to_string(indices.size()) +
                                " is not a multiple of 3");
  for (int i : indices)
    if (i < 0 || i >= vertexCount())
      throw std::invalid_argument("Mesh::SetTriangles: index " + std::to_string(i) +
                                  " out of range for " + std::to_string(vertexCount()) +
                                  " vertices");
  triangles = std::move(indices);
}

// Sums the face normals at each vertex and normalizes at the end. Vertices duplicated at the same
// place, such as the cube's corners, are not merged, so hard edges stay hard.
void Mesh::RecalculateNormals() {
  normals.assign(vertices.size(), Vector3::zero());
  // One or two leftover indices at the end are ignored.
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    int i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
    // triangles can also be written directly, without the checks in SetTriangles, so bad indices
    // are skipped here instead of reading past the vertices.
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= vertexCount() || i1 >= vertexCount() ||
        i2 >= vertexCount())
      continue;
    Vector3 a = vertices[static_cast<std::size_t>(i0)], b = vertices[static_cast<std::size_t>(i1)],
            c = vertices[static_cast<std::size_t>(i2)];
    // Front faces wind clockwise seen from the front (left-handed, y up): n = (b - a) x (c - a).
    Vector3 n = Vector3::Cross(b - a, c - a);
    // The cross product is left unnormalized: its length is twice the triangle's area, so large
    // faces weigh more in the sum than slivers.
    normals[static_cast<std::size_t>(i0)] += n;
    normals[static_cast<std::size_t>(i1)] += n;
    normals[static_cast<std::size_t>(i2)] += n;
  }
  for (Vector3& n : normals) n = n.normalized();
}

// Writing to vertices doesn't refresh bounds_, so call this after changing them. An empty mesh
// gets a default box.
void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    bounds_ = Bounds();
    return;
  }
  Vector3 lo = vertices[0], hi = vertices[0];
  for (const Vector3& v : vertices) {
    lo = Vector3::Min(lo, v);
    hi = Vector3::Max(hi, v);
  }
  bounds_.SetMinMax(lo, hi);
}

// Unit cube around the origin with four vertices per face, 24 in total, so each face has its own
// flat normals and full 0 to 1 texture range.
std::shared_ptr<Mesh> Mesh::Cube() {
  auto m = std::make_shared<Mesh>();
  // One quad per face: its normal and two in-face axes u, v.
  const Vector3 faces[6][3] = {
      {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
  };
  for (const auto& f : faces) {
    // The axes are picked so that v x u = n. The index order below depends on this; flipping one
    // axis would turn that face inside out.
    Vector3 n = f[0], u = f[1], v = f[2];
    int base = m->vertexCount();
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
      // Half a unit out along the normal, then half a unit along each axis: for the +z face,
      // corner (-1, -1) lands on (0.5, -0.5, 0.5) because its u points to -x.
      m->vertices.push_back(n * 0.5f + u * (0.5f * c[0]) + v * (0.5f * c[1]));
      m->normals.push_back(n);
      m->uv.emplace_back((c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f);
    }
    m->triangles.insert(m->triangles.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
  }
  return Finish(m, "Cube");
}

// Sphere of radius 0.5 made of latitudeSegments + 1 rings. The pole rings shrink to about a point
// but keep a full set of vertices, each with its own u.
std::shared_ptr<Mesh> Mesh::Sphere(int longitudeSegments, int latitudeSegments) {
  if (longitudeSegments < 3 || latitudeSegments < 2)
    throw std::invalid_argument("Mesh::Sphere: too few segments");
  auto m = std::make_shared<Mesh>();
  std::vector<ProfilePoint> profile;
  for (int r = 0; r <= latitudeSegments; ++r) {
    // Latitude from -90 to 90 degrees; with 4 segments the rings lie at -90, -45, 0, 45 and 90.
    float phi = -kPi * 0.5f + kPi * static_cast<float>(r) / static_cast<float>(latitudeSegments);
    float c = std::cos(phi), s = std::sin(phi);
    profile.push_back({0.5f * c, 0.5f * s, {c, s}});
  }
  AddRevolution(*m, profile, longitudeSegments);
  return Finish(m, "Sphere");
}

// Two half spheres of radius 0.5 centred at y = -0.5 and 0.5, so the whole shape reaches from -1
// to 1.
std::shared_ptr<Mesh> Mesh::Capsule(int segments, int capRings) {
  if (segments < 3 || capRings < 1) throw std::invalid_argument("Mesh::Capsule: too few segments");
  auto m = std::make_shared<Mesh>();
  std::vector<ProfilePoint> profile;
  const float radius = 0.5f, half = 0.5f;  // cylinder part from -0.5 to 0.5
  for (int r = 0; r <= capRings; ++r) {
    float phi = -kPi * 0.5f + kPi * 0.5f * static_cast<float>(r) / static_cast<float>(capRings);
    profile.push_back({radius * std::cos(phi), -half + radius * std::sin(phi), {std::cos(phi), std::sin(phi)}});
  }
  // Starts at the equator again, at the other height. The two equator rings share a radius, and
  // the quads between them form the straight wall. With capRings = 1 the rings sit at y = -1,
  // -0.5, 0.5 and 1.
  for (int r = 0; r <= capRings; ++r) {
    float phi = kPi * 0.5f * static_cast<float>(r) / static_cast<float>(capRings);
    profile.push_back({radius * std::cos(phi), half + radius * std::sin(phi), {std::cos(phi), std::sin(phi)}});
  }
  AddRevolution(*m, profile, segments);
  return Finish(m, "Capsule");
}

std::shared_ptr<Mesh> Mesh::Cylinder(int segments) {
  if (segments < 3) throw std::invalid_argument("Mesh::Cylinder: too few segments");
  auto m = std::make_shared<Mesh>();
  // Two rings with purely radial normals make the wall, of radius 0.5 and height 2; the discs
  // close it with vertical normals.
  AddRevolution(*m, {{0.5f, -1.0f, {1, 0}}, {0.5f, 1.0f, {1, 0}}}, segments);
  AddDisc(*m, 1.0f, 0.5f, true, segments);
  AddDisc(*m, -1.0f, 0.5f, false, segments);
  return Finish(m, "Cylinder");
}

std::shared_ptr<Mesh> Mesh::Quad() {
  auto m = std::make_shared<Mesh>();
  m->vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
  m->normals.assign(4, Vector3::back());
  m->uv = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  // Faces -z, matching the normals: seen from that side, 0, 3, 1 runs lower left, upper right,
  // lower right, which is clockwise.
  m->triangles = {0, 3, 1, 3, 0, 2};
  return Finish(m, "Quad");
}

// A 10 x 10 unit grid facing up, with 11 x 11 = 121 vertices shared between cells and 200
// triangles.
std::shared_ptr<Mesh> Mesh::Plane() {
  auto m = std::make_shared<Mesh>();
  const int cells = 10;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) {
      m->vertices.emplace_back(-5.0f + static_cast<float>(x), 0.0f, -5.0f + static_cast<float>(z));
      m->normals.push_back(Vector3::up());
      m->uv.emplace_back(static_cast<float>(x) / cells, static_cast<float>(z) / cells);
    }
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      // A row holds cells + 1 vertices, so c is one row further along z: cell x = 2, z = 1 gives a
      // = 13, b = 14, c = 24, d = 25.
      int a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
      m->triangles.insert(m->triangles.end(), {a, c, b, b, c, d});
    }
  return Finish(m, "Plane");
}

std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Sphere: return Sphere();
    case PrimitiveType::Capsule: return Capsule();
    case PrimitiveType::Cylinder: return Cylinder();
    case PrimitiveType::Cube: return Cube();
    case PrimitiveType::Plane: return Plane();
    case PrimitiveType::Quad: return Quad();
  }
  // Reached by a value outside the listed cases, for instance one cast from an integer.
  throw std::invalid_argument("Mesh::Primitive: unknown primitive type");
}

}  // namespace tl
