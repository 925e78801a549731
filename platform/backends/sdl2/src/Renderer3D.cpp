#include "Renderer3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/Shader.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/TextMesh.h"

namespace tl::sdl2 {
namespace {

// Rotation by `q` then scaling by `s` along the local axes, as a row-major 3 × 3 matrix.
struct Mat3 {
  float m[9];
  static Mat3 FromQuaternion(Quaternion q, Vector3 s) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    Mat3 r;
    r.m[0] = (1 - 2 * (y * y + z * z)) * s.x;
    r.m[1] = (2 * (x * y - z * w)) * s.y;
    r.m[2] = (2 * (x * z + y * w)) * s.z;
    r.m[3] = (2 * (x * y + z * w)) * s.x;
    r.m[4] = (1 - 2 * (x * x + z * z)) * s.y;
    r.m[5] = (2 * (y * z - x * w)) * s.z;
    r.m[6] = (2 * (x * z - y * w)) * s.x;
    r.m[7] = (2 * (y * z + x * w)) * s.y;
    r.m[8] = (1 - 2 * (x * x + y * y)) * s.z;
    return r;
  }
};

const int kValue1 = Shader::PropertyToID("_Value1");
const int kColor = Shader::PropertyToID("_Color");
const int kBackColor = Shader::PropertyToID("_BackColor");

// A cheap fingerprint of a mesh's drawn content (positions, triangles, colours).
std::uint64_t Signature(const Mesh& mesh) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    // 8 bytes at a time: the content of a few thousand vertices in microseconds.
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      h = (h ^ w) * 1099511628211ull;
      h ^= h >> 29;
    }
    for (; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  std::size_t counts[3] = {mesh.vertices.size(), mesh.triangles.size(), mesh.colors.size()};
  mix(counts, sizeof counts);
  mix(mesh.vertices.data(), mesh.vertices.size() * sizeof(Vector3));
  mix(mesh.triangles.data(), mesh.triangles.size() * sizeof(int));
  mix(mesh.colors.data(), mesh.colors.size() * sizeof(Color));
  return h;
}

// A coarser version of a detailed mesh by vertex clustering: vertices that fall into the same
// cell of a `cells`³ grid over the mesh's bounds become one (the first of them), and the
// triangles that collapse are dropped. Indices still address the mesh's own vertices. Empty when
// the mesh is small, coloured per vertex, or would not lose half its triangles.
std::vector<int> Clustered(const Mesh& mesh, int cells) {
  const auto& v = mesh.vertices;
  const auto& t = mesh.triangles;
  if (t.size() < 3 * 160 || !mesh.colors.empty() || v.empty()) return {};
  Vector3 lo = v[0], hi = v[0];
  for (const Vector3& p : v) lo = Vector3::Min(lo, p), hi = Vector3::Max(hi, p);
  Vector3 size = hi - lo;
  std::unordered_map<long long, int> first;
  std::vector<int> rep(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    auto cell = [&](float p, float l, float s) {
      return s > 0.0f ? std::min(cells - 1, static_cast<int>((p - l) / s * cells)) : 0;
    };
    long long key =
        (static_cast<long long>(cell(v[i].x, lo.x, size.x)) * cells + cell(v[i].y, lo.y, size.y)) *
            cells +
        cell(v[i].z, lo.z, size.z);
    rep[i] = first.emplace(key, static_cast<int>(i)).first->second;
  }
  std::vector<int> out;
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
    if (t[i] < 0 || t[i + 1] < 0 || t[i + 2] < 0 ||
        static_cast<std::size_t>(std::max({t[i], t[i + 1], t[i + 2]})) >= v.size())
      continue;
    int a = rep[t[i]], b = rep[t[i + 1]], c = rep[t[i + 2]];
    if (a == b || b == c || a == c) continue;
    if (Vector3::Cross(v[b] - v[a], v[c] - v[a]).sqrMagnitude() < 1e-12f) continue;
    out.insert(out.end(), {a, b, c});
  }
  if (out.size() * 2 > t.size()) return {};
  return out;
}

// Whether the triangles of a flat mesh of one colour tile its bounding rectangle exactly, every
// one turned the same way (a subdivided plane, a quad). Sets `corners` to the rectangle's corners
// turned as its triangles are.
bool TilesRectangle(const Mesh& mesh, Vector3 corners[4]) {
  const auto& v = mesh.vertices;
  const auto& t = mesh.triangles;
  if (t.size() < 6 || v.empty() || !mesh.colors.empty()) return false;
  Vector3 lo = v[0], hi = v[0];
  for (const Vector3& p : v) lo = Vector3::Min(lo, p), hi = Vector3::Max(hi, p);
  const Vector3 size = hi - lo;
  // The axis the plane is flat along, and the two it spans.
  int flat = -1;
  const float dims[3] = {size.x, size.y, size.z};
  const float largest = std::max({dims[0], dims[1], dims[2]});
  for (int a = 0; a < 3; ++a)
    if (dims[a] <= largest * 1e-5f) flat = a;
  if (flat < 0 || largest <= 0.0f) return false;
  const int ua = (flat + 1) % 3, va = (flat + 2) % 3;
  auto at = [](const Vector3& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; };
  double area = 0.0, absArea = 0.0;
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
    if (t[i] < 0 || t[i + 1] < 0 || t[i + 2] < 0 ||
        static_cast<std::size_t>(std::max({t[i], t[i + 1], t[i + 2]})) >= v.size())
      return false;
    const Vector3 &a = v[t[i]], &b = v[t[i + 1]], &c = v[t[i + 2]];
    const double cross =
        (static_cast<double>(at(b, ua)) - at(a, ua)) * (static_cast<double>(at(c, va)) - at(a, va)) -
        (static_cast<double>(at(b, va)) - at(a, va)) * (static_cast<double>(at(c, ua)) - at(a, ua));
    area += cross * 0.5;
    absArea += std::fabs(cross) * 0.5;
  }
  const double rect = static_cast<double>(dims[ua]) * dims[va];
  // Every triangle turned the same way, together covering the rectangle once.
  if (rect <= 0.0 || std::fabs(std::fabs(area) - absArea) > rect * 1e-6 ||
      std::fabs(absArea - rect) > rect * 1e-4)
    return false;
  const float plane = at(lo, flat);
  auto corner = [&](float u, float w) {
    float p[3];
    p[flat] = plane, p[ua] = u, p[va] = w;
    return Vector3(p[0], p[1], p[2]);
  };
  // Counter-clockwise in (u, v) is a positive area, as the mesh's when it is positive.
  const Vector3 ring[4] = {corner(at(lo, ua), at(lo, va)), corner(at(hi, ua), at(lo, va)),
                           corner(at(hi, ua), at(hi, va)), corner(at(lo, ua), at(hi, va))};
  for (int k = 0; k < 4; ++k) corners[k] = ring[area > 0.0 ? k : (4 - k) % 4];
  return true;
}

// The stretch of the row y = `at` inside the convex polygon of `n` corners `p` (x, y pairs,
// window pixels): false when the row misses it.
bool SpanAt(const float* p, int n, float at, float& lo, float& hi) {
  lo = 1e30f, hi = -1e30f;
  for (int i = 0; i < n; ++i) {
    const float* a = p + 2 * i;
    const float* b = p + 2 * ((i + 1) % n);
    if ((a[1] - at) * (b[1] - at) > 0.0f) continue;  // both on one side
    if (a[1] == b[1]) {
      lo = std::min({lo, a[0], b[0]}), hi = std::max({hi, a[0], b[0]});
      continue;
    }
    const float x = a[0] + (b[0] - a[0]) * (at - a[1]) / (b[1] - a[1]);
    lo = std::min(lo, x), hi = std::max(hi, x);
  }
  return lo <= hi;
}

// Column-major 4 × 4 product a · b.
void Multiply(const float* a, const float* b, float* out) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = s;
    }
}

}  // namespace

void Renderer3D::View::Project(Vector3 c, float& x, float& y) const {
  float nx, ny;
  if (ortho) {
    nx = c.x / orthoHalfX;
    ny = c.y / orthoHalfY;
  } else {
    float z = c.z > 1e-6f ? c.z : 1e-6f;
    nx = c.x / (z * tanHalfX);
    ny = c.y / (z * tanHalfY);
  }
  x = vx + (nx + 1.0f) * 0.5f * vw;
  y = vy + (1.0f - ny) * 0.5f * vh;
}

float Renderer3D::View::Depth(Vector3 c) const {
  const float n = nearZ, f = farZ;
  if (ortho) return (2.0f * c.z - f - n) / (f - n);
  const float z = c.z > 1e-6f ? c.z : 1e-6f;
  return ((f + n) * z - 2.0f * f * n) / ((f - n) * z);
}

Renderer3D::~Renderer3D() {
  for (auto& [mesh, g] : meshes_) {
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
    glDeleteVertexArrays(1, &g.vao);
  }
  if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
}

Renderer3D::GpuMesh* Renderer3D::MeshFor(const std::shared_ptr<Mesh>& shared) {
  const Mesh& mesh = *shared;
  GpuMesh& g = meshes_[&mesh];
  g.lastUsed = frame_;
  // Another mesh at the address of one that is gone, or this one changed: upload again.
  bool same = g.vao && g.owner.lock() == shared;
  if (same && g.checkedFrame == frame_) return g.vertexCount ? &g : nullptr;
  std::uint64_t sig = Signature(mesh);
  g.checkedFrame = frame_;
  if (same && sig == g.signature) return g.vertexCount ? &g : nullptr;
  g.owner = shared;
  g.signature = sig;
  ++uploads_;
  // Triangles share their vertices through an index buffer. Flat outputs come from the vertex
  // that closes a triangle, so each triangle is turned (keeping its winding) to close on a
  // vertex no other triangle closes on, which then carries the triangle's face normal and mean
  // colour; where all three are taken, the closing vertex is copied. The coarse version, when
  // there is one, follows the full one.
  const bool colored = mesh.colors.size() == mesh.vertices.size();
  // A flat mesh of one colour tiling a rectangle looks the same drawn as two triangles over the
  // rectangle (flat shading gives all of its faces one colour).
  g.fillsRect = TilesRectangle(mesh, g.rect);
  std::vector<Vector3> withCorners;
  std::vector<int> rectangle;
  const bool isRectangle = !mesh.isDynamic() && g.fillsRect && mesh.triangles.size() > 6;
  if (isRectangle) {
    const int base = static_cast<int>(mesh.vertices.size());
    withCorners = mesh.vertices;
    withCorners.insert(withCorners.end(), g.rect, g.rect + 4);
    rectangle = {base, base + 1, base + 2, base, base + 2, base + 3};
  }
  const std::vector<Vector3>& v = isRectangle ? withCorners : mesh.vertices;
  // Meshes that change often are not worth a coarse version, and go into streamed buffers.
  const std::vector<int> coarse =
      mesh.isDynamic() || isRectangle ? std::vector<int>{} : Clustered(mesh, 8);
  const GLenum usage = mesh.isDynamic() ? GL_STREAM_DRAW : GL_STATIC_DRAW;
  upload_.clear();
  indices_.clear();
  owned_.assign(v.size(), 0);
  float white;
  {
    const std::uint8_t bytes[4] = {255, 255, 255, 255};
    std::memcpy(&white, bytes, 4);
  }
  for (const Vector3& p : v) upload_.insert(upload_.end(), {p.x, p.y, p.z, 0, 0, 0, white});
  auto add = [&](const std::vector<int>& t) {
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
      int k[3] = {t[i], t[i + 1], t[i + 2]};
      if (k[0] < 0 || k[1] < 0 || k[2] < 0 ||
          static_cast<std::size_t>(std::max({k[0], k[1], k[2]})) >= v.size())
        continue;
      Vector3 n = Vector3::Cross(v[k[1]] - v[k[0]], v[k[2]] - v[k[0]]);
      float packed = white;
      if (colored) {
        Rgba8 b = Rgba8::From((mesh.colors[k[0]] + mesh.colors[k[1]] + mesh.colors[k[2]]) / 3.0f);
        const std::uint8_t bytes[4] = {b.r, b.g, b.b, b.a};
        std::memcpy(&packed, bytes, 4);
      }
      int turn = -1;
      for (int r = 0; r < 3 && turn < 0; ++r)
        if (!owned_[k[(r + 2) % 3]]) turn = r;
      std::uint32_t idx[3];
      if (turn >= 0) {
        for (int j = 0; j < 3; ++j) idx[j] = static_cast<std::uint32_t>(k[(turn + j) % 3]);
      } else {
        idx[0] = static_cast<std::uint32_t>(k[0]), idx[1] = static_cast<std::uint32_t>(k[1]);
        idx[2] = static_cast<std::uint32_t>(owned_.size());
        const Vector3& p = v[k[2]];
        upload_.insert(upload_.end(), {p.x, p.y, p.z, 0, 0, 0, white});
        owned_.push_back(0);
      }
      owned_[idx[2]] = 1;
      float* last = &upload_[idx[2] * 7];
      last[3] = n.x, last[4] = n.y, last[5] = n.z, last[6] = packed;
      indices_.insert(indices_.end(), idx, idx + 3);
    }
  };
  add(isRectangle ? rectangle : mesh.triangles);
  g.fullCount = static_cast<int>(indices_.size());
  add(coarse);
  g.coarseCount = static_cast<int>(indices_.size()) - g.fullCount;
  g.radius = mesh.bounds().extents.magnitude();
  g.vertexCount = g.fullCount;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload_.size() * sizeof(float)),
               upload_.data(), usage);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(indices_.size() * sizeof(std::uint32_t)), indices_.data(),
               usage);
  const GLsizei stride = 7 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(6 * sizeof(float)));
  for (GLuint a = 3; a <= 6; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  return g.vertexCount ? &g : nullptr;
}

void Renderer3D::Cover(const Bounds& box, const float* viewProj, int gx, int gy, int gw, int gh) {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (int k = 0; k < 8; ++k) {
    const Vector3 e = box.extents;
    const Vector3 p = box.center + Vector3(k & 1 ? e.x : -e.x, k & 2 ? e.y : -e.y, k & 4 ? e.z : -e.z);
    const float cx = viewProj[0] * p.x + viewProj[4] * p.y + viewProj[8] * p.z + viewProj[12];
    const float cy = viewProj[1] * p.x + viewProj[5] * p.y + viewProj[9] * p.z + viewProj[13];
    const float cw = viewProj[3] * p.x + viewProj[7] * p.y + viewProj[11] * p.z + viewProj[15];
    if (cw <= 1e-6f) {  // reaches behind the camera: take the whole view
      x0 = y0 = -1.0f, x1 = y1 = 1.0f;
      break;
    }
    x0 = std::min(x0, cx / cw), x1 = std::max(x1, cx / cw);
    y0 = std::min(y0, cy / cw), y1 = std::max(y1, cy / cw);
  }
  auto px = [](float ndc, int at, int size) {
    return at + static_cast<int>(std::floor((std::clamp(ndc, -1.0f, 1.0f) + 1.0f) * 0.5f * size));
  };
  const int r[4] = {px(x0, gx, gw) - 1, px(y0, gy, gh) - 1, px(x1, gx, gw) + 2, px(y1, gy, gh) + 2};
  if (covered_[2] <= covered_[0]) {
    std::copy(r, r + 4, covered_);
  } else {
    covered_[0] = std::min(covered_[0], r[0]), covered_[1] = std::min(covered_[1], r[1]);
    covered_[2] = std::max(covered_[2], r[2]), covered_[3] = std::max(covered_[3], r[3]);
  }
}

void Renderer3D::BackdropAreas(const float* viewProj, int gx, int gy, int gw, int gh, int h,
                               std::vector<std::array<int, 4>>& areas) {
  // Each opaque flat tiling a rectangle covers the convex polygon its corners project to, once
  // cut at the near and far planes, when it faces the camera (back faces are culled).
  std::vector<std::array<float, 16>>& polys = coverPolys_;
  polys.clear();
  for (const Item& it : flats_) {
    if (it.translucent || !it.mesh->fillsRect) continue;
    const Instance& in = instances_[it.instance];
    // The corners in clip space, the quad clipped to the near and far planes (as GL does).
    float poly[8][4], next[8][4];
    int n = 4;
    for (int k = 0; k < 4; ++k) {
      const Vector3& l = it.mesh->rect[k];
      float world[3];
      for (int r = 0; r < 3; ++r)
        world[r] = in.row[r][0] * l.x + in.row[r][1] * l.y + in.row[r][2] * l.z + in.row[r][3];
      for (int r = 0; r < 4; ++r)
        poly[k][r] = viewProj[r] * world[0] + viewProj[4 + r] * world[1] +
                     viewProj[8 + r] * world[2] + viewProj[12 + r];
    }
    for (const float side : {1.0f, -1.0f}) {  // w + z >= 0, then w - z >= 0
      int m = 0;
      for (int k = 0; k < n; ++k) {
        const float* a = poly[k];
        const float* b = poly[(k + 1) % n];
        const float da = a[3] + side * a[2], db = b[3] + side * b[2];
        if (da >= 0.0f) std::copy(a, a + 4, next[m++]);
        if ((da >= 0.0f) != (db >= 0.0f)) {
          const float t = da / (da - db);
          for (int r = 0; r < 4; ++r) next[m][r] = a[r] + (b[r] - a[r]) * t;
          ++m;
        }
      }
      n = m;
      for (int k = 0; k < n; ++k) std::copy(next[k], next[k] + 4, poly[k]);
    }
    if (n < 3 || n > 6) continue;
    std::array<float, 16> q{};
    bool ahead = true;
    for (int k = 0; k < n; ++k) {
      if (!(poly[k][3] > 1e-6f)) ahead = false;
      q[2 * k] = gx + (poly[k][0] / poly[k][3] + 1.0f) * 0.5f * gw;
      q[2 * k + 1] = gy + (poly[k][1] / poly[k][3] + 1.0f) * 0.5f * gh;
    }
    // Front faces wind clockwise on screen (rows counted upwards): a negative area.
    float area = 0.0f;
    for (int k = 0; k < n; ++k) {
      const int j = (k + 1) % n;
      area += q[2 * k] * q[2 * j + 1] - q[2 * j] * q[2 * k + 1];
    }
    if (!ahead || !(area < 0.0f)) continue;
    q[15] = static_cast<float>(n);
    polys.push_back(q);
  }
  areas.clear();
  // Top-left origin, as the quad batch counts.
  auto add = [&](int x0, int x1, int b0, int b1) {
    if (x1 <= x0 || b1 <= b0) return;
    const std::array<int, 4> r = {x0, h - b1, x1 - x0, b1 - b0};
    // The same columns as an area just above (rows upwards): one area.
    for (std::array<int, 4>& o : areas)
      if (o[0] == r[0] && o[2] == r[2] && o[1] == r[1] + r[3]) {
        o[1] = r[1], o[3] += r[3];
        return;
      }
    areas.push_back(r);
  };
  if (polys.empty()) {
    add(gx, gx + gw, gy, gy + gh);
    return;
  }
  // In bands of rows, the widest stretch of columns one polygon covers over the whole band (a
  // pixel's margin on each side keeps rounding on the safe side) is left out. A polygon's
  // stretch over a band is the overlap of its stretches on the band's two edges: it is convex.
  const int band = std::max(8, (gh + 15) / 16);
  for (int b0 = gy; b0 < gy + gh; b0 += band) {
    const int b1 = std::min(b0 + band, gy + gh);
    int c0 = gx, c1 = gx;  // covered columns [c0, c1)
    for (const std::array<float, 16>& q : polys) {
      const int n = static_cast<int>(q[15]);
      float lo0, hi0, lo1, hi1;
      if (!SpanAt(q.data(), n, static_cast<float>(b0), lo0, hi0) ||
          !SpanAt(q.data(), n, static_cast<float>(b1), lo1, hi1))
        continue;
      const float lo = std::max(lo0, lo1) + 1.0f, hi = std::min(hi0, hi1) - 1.0f;
      // The whole columns whose centres lie inside.
      const int k0 = std::max(gx, static_cast<int>(std::ceil(lo - 0.5f)));
      const int k1 = std::min(gx + gw, static_cast<int>(std::floor(hi - 0.5f)) + 1);
      if (k1 - k0 > c1 - c0) c0 = k0, c1 = k1;
    }
    if (c1 <= c0) {
      add(gx, gx + gw, b0, b1);
    } else {
      add(gx, c0, b0, b1);
      add(c1, gx + gw, b0, b1);
    }
  }
}

void Renderer3D::RenderInto(const Camera& camera, GlFramebuffer& target, const Shader* replacement,
                            std::string_view replacementTag) {
  covered_[0] = covered_[1] = covered_[2] = covered_[3] = 0;
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const GlRenderer::Binding bound = gl_.bound();
  RenderFrame collected;
  const RenderFrame* frame = current_;
  if (!frame) {
    collected = Graphics::CollectFrame();
    frame = &collected;
  }
  const Shader* before = replacement_;
  const std::string_view tagBefore = replacementTag_;
  const bool wasInto = intoTexture_;
  replacement_ = replacement;
  replacementTag_ = replacementTag;
  intoTexture_ = true;
  gl_.BindTarget(&target);
  DrawCamera(*frame, camera, fonts_, target.width, target.height, true);
  replacement_ = before;
  replacementTag_ = tagBefore;
  intoTexture_ = wasInto;
  gl_.Rebind(bound);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void Renderer3D::Draw(const RenderFrame& frame, FontCache& fonts, int w, int h) {
  ++frame_;
  triangles_ = 0;
  fonts_ = &fonts;
  current_ = &frame;
  bool cleared = false;
  for (const Ref<Camera>& cam : frame.cameras) {
    Camera* c = cam.Get();
    if (!c) continue;
    if (c->targetTexture) {
      if (renderTargetTexture) renderTargetTexture(*c);
      continue;
    }
    if (c->targetWidth > 0 && c->targetHeight > 0) {
      // A render target: drawn there, not on the screen.
      GlFramebuffer& target = gl_.TargetOf(c);
      if (!target.Ensure(c->targetWidth, c->targetHeight, true)) continue;
      gl_.BindTarget(&target);
      DrawCamera(frame, *c, &fonts, target.width, target.height, true);
      gl_.BindTarget(nullptr);
      continue;
    }
    const GlRenderer::PostProcess* post = gl_.PostProcessOf(c);
    // Effects with nothing to do this frame cost nothing: the camera draws as without them.
    const bool imageEffects = !post && runImageEffects && c->needsImageEffects();
    if (imageEffects && prepareImageEffects) prepareImageEffects(*c, w, h);
    if (imageEffects && !cleared) {
      // Image effects of the first camera: it draws straight into the frame, which the effects
      // get as both picture and destination (the device draws the picture again aside only
      // if an effect reads it after drawing over the frame).
      DrawCamera(frame, *c, &fonts, w, h, true);
      runImageEffects(*c, gl_.frame(), gl_.frame());
      gl_.BindTarget(nullptr);
      cleared = true;
      continue;
    }
    GlRenderer::PostProcess effects;
    if (imageEffects) {
      effects = [this, c](GlRenderer&, const GlFramebuffer& src, GlFramebuffer* dst) {
        runImageEffects(*c, src, dst ? *dst : gl_.frame());
      };
      post = &effects;
    }
    if (post) {
      // The camera draws into a picture of its own, which the effect then draws onto the frame.
      if (!postSource_.Ensure(w, h, true)) continue;
      if (cleared) gl_.Blit(gl_.frame(), &postSource_);
      gl_.BindTarget(&postSource_);
      DrawCamera(frame, *c, &fonts, w, h, !cleared);
      gl_.BindTarget(nullptr);
      (*post)(gl_, postSource_, &gl_.frame());
      gl_.BindTarget(nullptr);
    } else {
      DrawCamera(frame, *c, &fonts, w, h, !cleared);
    }
    cleared = true;
  }
  current_ = nullptr;
  if (!cleared) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(12 / 255.0f, 14 / 255.0f, 20 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // Buffers of meshes not drawn for a while are let go.
  if (frame_ % 120 == 0)
    for (auto it = meshes_.begin(); it != meshes_.end();) {
      if (frame_ - it->second.lastUsed > 600 || it->second.owner.expired()) {
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
        glDeleteVertexArrays(1, &it->second.vao);
        it = meshes_.erase(it);
      } else {
        ++it;
      }
    }
}

void Renderer3D::DrawCamera(const RenderFrame& frame, const Camera& camera, FontCache* fonts,
                            int w, int h, bool clear) {
  View v;
  Ref<Transform> ct = camera.transform();
  v.pos = ct->position();
  v.inv = Quaternion::Inverse(ct->rotation());
  v.targetH = h;
  Rect pr = camera.pixelRect();
  // The camera's pixel rectangle is in screen pixels; the target may be larger or smaller.
  bool toScreen = !intoTexture_ && (camera.targetWidth <= 0 || camera.targetHeight <= 0);
  float sx = toScreen && Screen::width() > 0 ? static_cast<float>(w) / Screen::width() : 1.0f;
  float sy = toScreen && Screen::height() > 0 ? static_cast<float>(h) / Screen::height() : 1.0f;
  if (!toScreen) pr = Rect(camera.rect.x * w, camera.rect.y * h, camera.rect.width * w,
                           camera.rect.height * h);
  v.vx = pr.x * sx;
  v.vw = pr.width * sx;
  v.vh = pr.height * sy;
  v.vy = static_cast<float>(h) - (pr.y + pr.height) * sy;
  gl_.UseDepth(false);
  glDisable(GL_SCISSOR_TEST);
  if (clear) {
    Rgba8 bg = Rgba8::From(camera.backgroundColor);
    glClearColor(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  if (v.vw < 1.0f || v.vh < 1.0f) return;
  float aspect = toScreen ? camera.aspect() : v.vw / v.vh;
  v.ortho = camera.orthographic;
  v.tanHalfY = std::tan(camera.fieldOfView * 0.5f * Mathf::Deg2Rad);
  v.tanHalfX = v.tanHalfY * aspect;
  v.orthoHalfY = camera.orthographicSize;
  v.orthoHalfX = camera.orthographicSize * aspect;
  v.nearZ = std::max(camera.nearClipPlane, 1e-3f);
  v.farZ = std::max(camera.farClipPlane, v.nearZ * 1.001f);

  // The camera's part of the target, its depth cleared.
  const int gx = static_cast<int>(std::lround(v.vx));
  const int gw = static_cast<int>(std::lround(v.vx + v.vw)) - gx;
  const int gyTop = static_cast<int>(std::lround(v.vy));
  const int gh = static_cast<int>(std::lround(v.vy + v.vh)) - gyTop;
  const int gy = h - (gyTop + gh);
  glViewport(gx, gy, gw, gh);
  glEnable(GL_SCISSOR_TEST);
  glScissor(gx, gy, gw, gh);

  // World → camera space (x right, y up, z forward) → clip space, column-major.
  Mat3 r = Mat3::FromQuaternion(v.inv, Vector3::one());
  Vector3 t = v.inv * (-v.pos);
  float view[16] = {r.m[0], r.m[3], r.m[6], 0, r.m[1], r.m[4], r.m[7], 0,
                    r.m[2], r.m[5], r.m[8], 0, t.x,    t.y,    t.z,    1};
  float proj[16] = {};
  const float n = v.nearZ, f = v.farZ;
  if (v.ortho) {
    proj[0] = 1.0f / v.orthoHalfX;
    proj[5] = 1.0f / v.orthoHalfY;
    proj[10] = 2.0f / (f - n);
    proj[14] = -(f + n) / (f - n);
    proj[15] = 1.0f;
  } else {
    proj[0] = 1.0f / v.tanHalfX;
    proj[5] = 1.0f / v.tanHalfY;
    proj[10] = (f + n) / (f - n);
    proj[11] = 1.0f;
    proj[14] = -2.0f * f * n / (f - n);
  }
  float viewProj[16];
  Multiply(proj, view, viewProj);

  collected_.clear();
  flats_.clear();
  solids_.clear();
  blended_.clear();
  overlays_.clear();
  static const std::string kUnlit = "Unlit/Color", kGauge = "Sprites/Gauge";
  if (!effects_) effects_ = std::make_unique<GlEffects>(gl_);
  {
    const Quaternion rot = ct->rotation();
    effects_->Begin({v.pos, rot * Vector3::right(), rot * Vector3::up(), rot * Vector3::forward(),
                     v.ortho, viewProj, static_cast<float>(gw), static_cast<float>(gh)});
  }

  bool anyEffects = false;
  for (const Ref<Renderer>& ref : frame.renderers) {
    Renderer* rr = ref.Get();
    if (!rr) continue;
    const GameObject* go = rr->gameObjectPtr();
    if (!go || !((camera.cullingMask >> go->layer()) & 1)) continue;
    // Slot 0 without copying the shared handle (the frame holds the renderer alive).
    const Material* mat = rr->sharedMaterials.empty() ? nullptr : rr->sharedMaterials[0].get();
    const std::string* shader = mat && mat->shader() ? &mat->shader()->name() : nullptr;
    const Transform& tr = *go->transformPtr();
    const Vector3 worldPos = tr.position();
    Vector3 camPos = v.inv * (worldPos - v.pos);
    if (replacement_) {
      // Objects the tag leaves out are not drawn.
      if (!replacementTag_.empty() &&
          Shader::ReplacementPass(*replacement_, replacementTag_, mat ? mat->shader().get() : nullptr) < 0)
        continue;
      // One shader for every mesh: its flat colour, opaque; nothing else is drawn.
      static const Material kFlat(nullptr, "Replacement");
      mat = &kFlat;
      shader = nullptr;
      if (detail::ComponentCast<SpriteRenderer>(rr) || detail::ComponentCast<LineRenderer>(rr) ||
          detail::ComponentCast<ParticleSystemRenderer>(rr))
        continue;
    } else if (shader && *shader == kGauge) {
      if (camPos.z > v.nearZ) overlays_.push_back({camPos.z, 1, rr, camPos});
      continue;
    }
    if (effects_->Collect(*rr)) {
      anyEffects = true;
      continue;
    }
    if (const SpriteRenderer* sprite = detail::ComponentCast<SpriteRenderer>(rr)) {
      if (sprite->sprite && camPos.z > v.nearZ) overlays_.push_back({camPos.z, 2, rr, camPos});
      continue;
    }
    const MeshFilter* filter = rr->meshFilter();
    if (!filter || !filter->sharedMesh) continue;
    Color base = mat ? mat->color() : Color::white();
    Rgba8 b8 = Rgba8::From(base);
    if (b8.a == 0) continue;
    const Mesh& mesh = *filter->sharedMesh;
    // The mesh's box in the world: its centre placed, its extents along the placed axes.
    const Bounds& local = mesh.bounds();
    Vector3 ax, ay, az;
    tr.TransformAxes(ax, ay, az);
    Bounds box;
    box.center = worldPos + ax * local.center.x + ay * local.center.y + az * local.center.z;
    const Vector3 e = local.extents;
    box.extents = Vector3(std::fabs(ax.x) * e.x + std::fabs(ay.x) * e.y + std::fabs(az.x) * e.z,
                          std::fabs(ax.y) * e.x + std::fabs(ay.y) * e.y + std::fabs(az.y) * e.z,
                          std::fabs(ax.z) * e.x + std::fabs(ay.z) * e.y + std::fabs(az.z) * e.z);
    // Wholly behind the camera or beyond its far plane.
    float depth = (v.inv * (box.center - v.pos)).z, reach = box.extents.magnitude();
    if (depth + reach < n || depth - reach > f) continue;
    GpuMesh* g = MeshFor(filter->sharedMesh);
    if (!g) continue;
    Vector3 size = box.size();
    Item it;
    it.mesh = g;
    it.coarse = false;
    it.lit = !replacement_ && !(shader && *shader == kUnlit);
    it.translucent = b8.a < 255;
    it.flat = size.y <= 0.05f && size.y <= 0.1f * std::max(size.x, size.z);
    it.queue = mat ? mat->renderQueue : 2000;
    it.order = rr->sortingOrder;
    it.height = box.center.y;
    it.depth = depth;
    // Small on screen: the coarse version (the detail would be lost in a few pixels anyway).
    const Vector3 ls = tr.lossyScale();
    if (g->coarseCount) {
      float radius = g->radius * std::max({std::fabs(ls.x), std::fabs(ls.y), std::fabs(ls.z)});
      float ppu = v.ortho ? v.vh / (2.0f * v.orthoHalfY)
                          : v.vh / (2.0f * std::max(camPos.z, v.nearZ) * v.tanHalfY);
      it.coarse = radius * ppu < 48.0f;
    }
    if (replacement_) Cover(box, viewProj, gx, gy, gw, gh);
    it.instance = collected_.size();
    Instance in;
    Mat3 m = Mat3::FromQuaternion(tr.rotation(), ls);
    for (int row = 0; row < 3; ++row) {
      in.row[row][0] = m.m[row * 3], in.row[row][1] = m.m[row * 3 + 1];
      in.row[row][2] = m.m[row * 3 + 2];
      in.row[row][3] = row == 0 ? worldPos.x : row == 1 ? worldPos.y : worldPos.z;
    }
    in.color[0] = b8.r, in.color[1] = b8.g, in.color[2] = b8.b, in.color[3] = b8.a;
    collected_.push_back(in);
    // Translucent flats of the ordinary queues (shadows, marks on the ground) are painted with
    // the opaque ones by height; later queues (glows) are drawn after the solids.
    // Under a replacement everything is one opaque colour: painted in any order without depth,
    // so that the whole target is drawn in one framebuffer.
    const bool painted = replacement_ || (it.flat && (!it.translucent || it.queue < 3000));
    (painted ? flats_ : it.translucent ? blended_ : solids_).push_back(it);
    triangles_ += (it.coarse ? g->coarseCount : g->fullCount) / 3;
  }

  // Flats lowest first (the queue and sorting order first); solids by mesh, to draw each mesh's
  // instances at once; translucent things far to near.
  std::stable_sort(flats_.begin(), flats_.end(), [](const Item& a, const Item& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.order != b.order) return a.order < b.order;
    if (a.height != b.height) return a.height < b.height;
    return a.translucent < b.translucent;  // on an opaque flat at the same height, on top
  });
  std::stable_sort(solids_.begin(), solids_.end(), [](const Item& a, const Item& b) {
    if (a.lit != b.lit) return a.lit < b.lit;
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    return a.coarse < b.coarse;
  });
  std::stable_sort(blended_.begin(), blended_.end(), [](const Item& a, const Item& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.order != b.order) return a.order < b.order;
    if (a.flat != b.flat) return a.flat;
    if (a.flat && a.height != b.height) return a.height < b.height;
    return a.depth > b.depth;
  });

  // All instances of the view in one buffer in the order drawn; each run of one mesh points its
  // instance attributes into it.
  instances_.clear();
  for (std::vector<Item>* list : {&flats_, &solids_, &blended_})
    for (Item& it : *list) {
      instances_.push_back(collected_[it.instance]);
      it.instance = instances_.size() - 1;
    }
  if (!instanceBuffer_) glGenBuffers(1, &instanceBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  // Fresh storage each time: the driver need not wait for draws that still read the old data.
  const std::size_t bytes = instances_.size() * sizeof(Instance);
  if (bytes)
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), instances_.data(),
                 GL_STREAM_DRAW);

  // The backdrop, only where the opaque flats drawn next leave it uncovered (BackdropAreas:
  // bands of rows less the stretch the ground covers in each). Sampling a picture over the whole
  // target is costly pixel work on a software rasterizer, and the ground covers much of it.
  if (drawBackdrop && fonts && !replacement_) {
    BackdropAreas(viewProj, gx, gy, gw, gh, h, backdropAreas_);
    if (!backdropAreas_.empty()) {
      glViewport(0, 0, w, h);  // the quad batch works in the whole target's pixels
      gl_.quads().SetAreas(backdropAreas_);
      drawBackdrop(camera, w, h);
      gl_.quads().SetAreas({});
      glViewport(gx, gy, gw, gh);
      glEnable(GL_SCISSOR_TEST);
      glScissor(gx, gy, gw, gh);
    }
  }
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Front faces wind clockwise seen from outside; the view keeps x right and y up on screen.
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Flats cover what lies under them in the order drawn, without depth (the fast way for
  // llvmpipe); what stands on them is drawn after them with the depth buffer.
  gl_.UseDepth(false);
  glDisable(GL_DEPTH_TEST);
  DrawRuns(flats_, viewProj, v, false);
  glDisable(GL_BLEND);
  // The depth buffer only when something is drawn with it: each change of framebuffer costs
  // llvmpipe a hand-over of the drawing so far to its raster threads.
  // Without it, labels and sprites are not tested either: nothing would be nearer.
  depthUsed_ = !solids_.empty() || !blended_.empty() || anyEffects;
  if (depthUsed_) {
    gl_.UseDepth(true);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  DrawRuns(solids_, viewProj, v, false);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  // A translucent flat lying on an opaque one at the same height stays on top of it.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -4.0f);
  DrawRuns(blended_, viewProj, v, true);
  glDisable(GL_POLYGON_OFFSET_FILL);
  effects_->Draw(viewProj, textures_);
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, w, v.targetH);

  // Labels, sprites and bars after the geometry, far ones first.
  if (replacement_ || !fonts) {
    gl_.quads().Flush();
    gl_.UseDepth(false);
    return;
  }
  TextMesh::CollectActive(labels_);
  for (TextMesh* tm : labels_) {
    if (tm->text.empty() || !tm->isActiveAndEnabled()) continue;
    if (!((camera.cullingMask >> tm->gameObject()->layer()) & 1)) continue;
    Vector3 c = v.inv * (tm->transform()->position() - v.pos);
    if (c.z > v.nearZ && c.z < v.farZ) overlays_.push_back({c.z, 0, tm, c});
  }
  std::stable_sort(overlays_.begin(), overlays_.end(),
                   [](const Overlay& a, const Overlay& b) { return a.depth > b.depth; });
  for (const Overlay& o : overlays_) {
    // Labels and sprites are hidden where a nearer mesh covers them; bars stay on top.
    gl_.quads().SetDepthTest(depthUsed_ && o.kind != 1);
    if (o.kind == 0)
      DrawLabel(v, *static_cast<const TextMesh*>(o.what), o.cam, *fonts);
    else if (o.kind == 2)
      DrawSprite(v, *static_cast<const SpriteRenderer*>(o.what));
    else
      DrawBar(v, *static_cast<const Renderer*>(o.what), o.cam);
  }
  gl_.quads().SetDepthTest(false);
  gl_.quads().Flush();
  gl_.UseDepth(false);
}

void Renderer3D::DrawSprite(const View& v, const SpriteRenderer& r) {
  if (!textures_) return;
  const Sprite& s = *r.sprite;
  const Material* mat = r.sharedMaterials.empty() ? nullptr : r.sharedMaterials[0].get();
  std::shared_ptr<Texture> tex = mat ? mat->GetTexture("_MainTex") : nullptr;
  if (!tex) tex = s.texture();
  // A blend material cross-fades "_MainTex" into "_SubTex" by "_TexLerp".
  static const std::string kTexLerp = "Sprites/TexLerp";
  std::shared_ptr<Texture> sub;
  float lerp = 0.0f;
  if (mat && mat->shader() && mat->shader()->name() == kTexLerp) {
    sub = mat->GetTexture("_SubTex");
    lerp = std::clamp(mat->GetFloat("_TexLerp"), 0.0f, 1.0f);
    if (!sub || lerp <= 0.0f) sub.reset();
    else if (lerp >= 1.0f) tex = std::exchange(sub, nullptr);
  }
  const GLuint id = textures_->Get(*tex);
  const GLuint subId = sub ? textures_->Get(*sub) : 0;
  if (!id) return;
  const Vector2 size = s.worldSize(), pivot = s.pivot();
  const Rect uv = s.uvRect();
  float u0 = uv.x, u1 = uv.x + uv.width, vTop = 1.0f - (uv.y + uv.height), vBottom = 1.0f - uv.y;
  if (r.flipX) std::swap(u0, u1);
  if (r.flipY) std::swap(vTop, vBottom);
  const Transform& tr = *r.gameObjectPtr()->transformPtr();
  const float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
  // Corners in order around the quad: bottom-left, bottom-right, top-right, top-left.
  const Vector3 local[4] = {{x0, y0, 0}, {x0 + size.x, y0, 0}, {x0 + size.x, y0 + size.y, 0},
                            {x0, y0 + size.y, 0}};
  const float us[4] = {u0, u1, u1, u0}, vs[4] = {vBottom, vBottom, vTop, vTop};
  QuadBatch::Corner corners[4];
  for (int i = 0; i < 4; ++i) {
    const Vector3 c = v.inv * (tr.TransformPoint(local[i]) - v.pos);
    if (!v.ortho && c.z <= v.nearZ) return;  // crossing the camera: not drawn
    v.Project(c, corners[i].x, corners[i].y);
    corners[i].u = us[i];
    corners[i].v = vs[i];
    corners[i].z = v.Depth(c);
  }
  Color tint = r.color;
  if (mat && mat->HasProperty("_Color")) tint = tint * mat->color();
  // Sprites are hidden behind nearer meshes and blend over what lies behind them.
  QuadBatch& quads = gl_.quads();
  quads.SetDepthTest(depthUsed_);
  if (subId)
    quads.Blend(id, subId, lerp, corners, Rgba8::From(tint));
  else
    quads.Quad(id, corners, Rgba8::From(tint));
}

void Renderer3D::DrawRuns(const std::vector<Item>& items, const float* viewProj, const View& v,
                          bool blending) {
  const GlRenderer::Programs& p = gl_.programs();
  int current = -1;
  // Translucent runs blend (the function is set by the caller), opaque ones replace.
  // The up direction and the way to the light, in world space.
  const Vector3 toLight = (-lightDirection).normalized();
  for (std::size_t i = 0; i < items.size();) {
    std::size_t j = i + 1;
    // A run: consecutive items of one mesh, shader and placement in the instance buffer.
    while (j < items.size() && items[j].mesh == items[i].mesh && items[j].lit == items[i].lit &&
           items[j].coarse == items[i].coarse && items[j].translucent == items[i].translucent &&
           items[j].instance == items[j - 1].instance + 1)
      ++j;
    const Item& first = items[i];
    if (first.translucent != blending) {
      blending = first.translucent;
      if (blending) glEnable(GL_BLEND);
      else glDisable(GL_BLEND);
    }
    int want = first.lit ? 1 : 0;
    if (want != current) {
      current = want;
      if (first.lit) {
        glUseProgram(p.lit.id());
        glUniformMatrix4fv(p.litViewProj, 1, GL_FALSE, viewProj);
        glUniform3f(p.litUp, 0.0f, 1.0f, 0.0f);
        glUniform3f(p.litLight, toLight.x, toLight.y, toLight.z);
      } else {
        glUseProgram(p.unlit.id());
        glUniformMatrix4fv(p.unlitViewProj, 1, GL_FALSE, viewProj);
      }
    }
    glBindVertexArray(first.mesh->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const std::size_t base = first.instance * sizeof(Instance);
    const GLsizei stride = sizeof(Instance);
    auto at = [&](std::size_t offset) { return reinterpret_cast<void*>(base + offset); };
    for (int row = 0; row < 3; ++row)
      glVertexAttribPointer(3 + row, 4, GL_FLOAT, GL_FALSE, stride,
                            at(offsetof(Instance, row) + row * 4 * sizeof(float)));
    glVertexAttribPointer(6, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(Instance, color)));
    const GpuMesh& m = *first.mesh;
    const int start = first.coarse ? m.fullCount : 0;
    const int count = first.coarse ? m.coarseCount : m.fullCount;
    glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(start * sizeof(std::uint32_t)),
                            static_cast<GLsizei>(j - i));
    gl_.CountDraw();
    i = j;
  }
}

void Renderer3D::DrawLabel(const View& v, const TextMesh& label, Vector3 cam, FontCache& fonts) {
  float worldHeight = label.lineHeight() * std::fabs(label.transform()->lossyScale().y);
  float ppu = v.ortho ? v.vh / (2.0f * v.orthoHalfY) : v.vh / (2.0f * cam.z * v.tanHalfY);
  int px = static_cast<int>(std::lround(worldHeight * ppu));
  if (px < 6) return;
  if (px > 160) px = 160;
  if (px > 12) px &= ~1;  // fewer distinct sizes while the camera moves
  bool bold = label.fontStyle == FontStyle::Bold || label.fontStyle == FontStyle::BoldAndItalic;
  int outline = std::max(1, px / 14);
  // One entry per line (a last line break starts no further line).
  std::vector<std::string>& lines = labelLines_;
  lines.clear();
  for (std::size_t start = 0; start < label.text.size();) {
    std::size_t end = label.text.find('\n', start);
    if (end == std::string::npos) end = label.text.size();
    lines.emplace_back(label.text, start, end - start);
    start = end + 1;
  }
  int skip = static_cast<int>(std::lround(fonts.LineSkip(px, bold) * label.lineSpacing));
  float totalH = static_cast<float>(skip * static_cast<int>(lines.size()));
  float maxW = 0.0f;
  for (const auto& l : lines) maxW = std::max(maxW, static_cast<float>(fonts.Measure(l, px, bold)));
  float atX, atY;
  v.Project(cam, atX, atY);
  float left = atX - TextAnchorX(label.anchor) * maxW;
  float top = atY - (1.0f - TextAnchorY(label.anchor)) * totalH;
  Rgba8 c8 = Rgba8::From(label.color);
  SDL_Color c{c8.r, c8.g, c8.b, c8.a};
  // The text stands upright at the label's point, facing the camera: it is tested against the
  // meshes' depth at the depth of a point half its height nearer, so that the ground under a
  // low label and its own unit's body do not cut into it while a body in front hides it.
  const float half = 0.5f * totalH / ppu;
  Vector3 front = cam;
  front.z = std::max(cam.z - half, v.nearZ * 1.01f);
  const float depth = v.Depth(front);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const FontCache::Line* line = fonts.Get(lines[i], px, bold, outline, c);
    if (!line) continue;
    float inner = static_cast<float>(line->width - 2 * outline);
    float x = left;
    if (label.alignment == TextAlignment::Center) x += (maxW - inner) * 0.5f;
    if (label.alignment == TextAlignment::Right) x += maxW - inner;
    const float x0 = std::floor(x - outline);
    const float y0 = std::floor(top + static_cast<float>(skip * static_cast<int>(i)) - outline);
    const float x1 = x0 + static_cast<float>(line->width), y1 = y0 + static_cast<float>(line->height);
    const QuadBatch::Corner corners[4] = {{x0, y0, line->u0, line->v0, depth},
                                          {x1, y0, line->u1, line->v0, depth},
                                          {x1, y1, line->u1, line->v1, depth},
                                          {x0, y1, line->u0, line->v1, depth}};
    gl_.quads().Quad(line->texture, corners, {255, 255, 255, c.a});
  }
}

void Renderer3D::DrawBar(const View& v, const Renderer& r, Vector3 cam) {
  std::shared_ptr<Material> mat = r.sharedMaterial();
  Vector3 scale = r.transform()->lossyScale();
  float ppu = v.ortho ? v.vh / (2.0f * v.orthoHalfY) : v.vh / (2.0f * cam.z * v.tanHalfY);
  float w = std::fabs(scale.x) * ppu, h = std::max(3.0f, std::fabs(scale.y) * ppu);
  if (w < 2.0f) return;
  float fill = mat ? std::clamp(mat->GetFloat(kValue1), 0.0f, 1.0f) : 1.0f;
  if (std::isnan(fill)) fill = 0.0f;
  Color front = mat && mat->HasProperty(kColor)
                    ? mat->GetColor(kColor)
                    : Color::Lerp(Color(0.9f, 0.2f, 0.15f), Color(0.3f, 0.85f, 0.3f), fill);
  Color back = mat && mat->HasProperty(kBackColor) ? mat->GetColor(kBackColor)
                                                   : Color(0.08f, 0.08f, 0.1f, 0.85f);
  float atX, atY;
  v.Project(cam, atX, atY);
  QuadBatch& q = gl_.quads();
  q.Solid(atX - w * 0.5f - 1.0f, atY - h * 0.5f - 1.0f, w + 2.0f, h + 2.0f, Rgba8::From(back));
  if (fill > 0.0f) q.Solid(atX - w * 0.5f, atY - h * 0.5f, w * fill, h, Rgba8::From(front));
}

}  // namespace tl::sdl2
