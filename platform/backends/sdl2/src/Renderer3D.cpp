#include "Renderer3D.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/Shader.h"
#include "platform/ui/TextMesh.h"

namespace tl::sdl2 {
namespace {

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
  Vector3 operator*(Vector3 v) const {
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
  }
};

Uint8 Byte(float v) {
  // Rounds half away from zero like lround (the product is not negative; in double, adding a
  // half is exact).
  return static_cast<Uint8>(static_cast<double>(std::clamp(v, 0.0f, 1.0f) * 255.0f) + 0.5);
}

SDL_Color ToSdl(Color c) {
  return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
}

const int kValue1 = Shader::PropertyToID("_Value1");
const int kColor = Shader::PropertyToID("_Color");
const int kBackColor = Shader::PropertyToID("_BackColor");

constexpr float kGuardBand = 3.0f;  // clip this many half-views beyond the edges

}  // namespace

SDL_FPoint Renderer3D::View::Project(Vector3 c) const {
  float nx, ny;
  if (ortho) {
    nx = c.x / orthoHalfX;
    ny = c.y / orthoHalfY;
  } else {
    float z = c.z > 1e-6f ? c.z : 1e-6f;
    nx = c.x / (z * tanHalfX);
    ny = c.y / (z * tanHalfY);
  }
  return {vx + (nx + 1.0f) * 0.5f * vw, vy + (1.0f - ny) * 0.5f * vh};
}

Renderer3D::~Renderer3D() {
  if (fill_) SDL_DestroyTexture(fill_);
}

// Whether drawing coordinates are output pixels of a w × h output: no clip, the viewport at the
// origin, scale 1. The viewport is handed back for further checks.
bool Renderer3D::InOutputPixels(int w, int h, SDL_Rect& viewport) const {
  SDL_RenderGetViewport(renderer_, &viewport);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  float sx = 0, sy = 0;
  SDL_RenderGetScale(renderer_, &sx, &sy);
  return !SDL_RenderIsClipEnabled(renderer_) && viewport.x == 0 && viewport.y == 0 && ow == w &&
         oh == h && sx == 1.0f && sy == 1.0f;
}

void Renderer3D::Clear(SDL_Color color, int w, int h) {
  color.a = 255;
  // SDL clears with streaming stores that bypass the cache, at several times the cost of a plain
  // copy; copying rows from a texture whose rows start off the 16-byte grid takes the plain row
  // copy. Only where the copy covers exactly what a clear would: no clip, the whole output.
  SDL_Rect viewport;
  bool plain = InOutputPixels(w, h, viewport) && !SDL_GetRenderTarget(renderer_) &&
               viewport.w == w && viewport.h == h && w > 0 && h > 0;
  if (plain && (fillW_ != w || fillH_ != h || fillColor_.r != color.r ||
                fillColor_.g != color.g || fillColor_.b != color.b)) {
    if (fill_) SDL_DestroyTexture(fill_);
    fill_ = nullptr;
    SDL_Window* window = SDL_RenderGetWindow(renderer_);
    Uint32 format = window ? SDL_GetWindowPixelFormat(window) : Uint32{SDL_PIXELFORMAT_UNKNOWN};
    if (SDL_BYTESPERPIXEL(format) != 4) format = SDL_PIXELFORMAT_ARGB8888;
    if (SDL_PixelFormat* pf = SDL_AllocFormat(format)) {
      std::vector<Uint32> pixels(static_cast<std::size_t>(w + 1) * h,
                                 SDL_MapRGBA(pf, color.r, color.g, color.b, 255));
      SDL_FreeFormat(pf);
      fill_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STATIC, w + 1, h);
      if (fill_ && (SDL_UpdateTexture(fill_, nullptr, pixels.data(), (w + 1) * 4) != 0 ||
                    SDL_SetTextureBlendMode(fill_, SDL_BLENDMODE_NONE) != 0)) {
        SDL_DestroyTexture(fill_);
        fill_ = nullptr;
      }
    }
    fillW_ = w, fillH_ = h, fillColor_ = color;
  }
  if (plain && fill_) {
    SDL_Rect src{1, 0, w, h}, dst{0, 0, w, h};
    if (SDL_RenderCopy(renderer_, fill_, &src, &dst) == 0) return;
  }
  SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, 255);
  SDL_RenderClear(renderer_);
}

void Renderer3D::Draw(const RenderFrame& frame, FontCache& fonts, int w, int h) {
  triangles_ = 0;
  bool cleared = false;
  for (const Ref<Camera>& cam : frame.cameras) {
    Camera* c = cam.Get();
    if (!c || c->targetWidth > 0 || c->targetHeight > 0) continue;  // render textures: not drawn
    SDL_Color bg = ToSdl(c->backgroundColor);
    bg.a = 255;
    DrawCamera(frame, *c, fonts, w, h, cleared ? nullptr : &bg);
    cleared = true;
  }
  if (!cleared) Clear({12, 14, 20, 255}, w, h);
}

void Renderer3D::DrawCamera(const RenderFrame& frame, const Camera& camera, FontCache& fonts, int w,
                            int h, const SDL_Color* clear) {
  auto clearAll = [&] {
    if (clear) Clear(*clear, w, h);
  };
  View v;
  Ref<Transform> ct = camera.transform();
  v.pos = ct->position();
  v.inv = Quaternion::Inverse(ct->rotation());
  Rect pr = camera.pixelRect();
  // The camera's pixel rectangle is in screen pixels; the output may be larger (high-dpi).
  float sx = Screen::width() > 0 ? static_cast<float>(w) / Screen::width() : 1.0f;
  float sy = Screen::height() > 0 ? static_cast<float>(h) / Screen::height() : 1.0f;
  v.vx = pr.x * sx;
  v.vw = pr.width * sx;
  v.vh = pr.height * sy;
  v.vy = static_cast<float>(h) - (pr.y + pr.height) * sy;
  if (v.vw < 1.0f || v.vh < 1.0f) return clearAll();
  float aspect = camera.aspect();
  v.ortho = camera.orthographic;
  v.tanHalfY = std::tan(camera.fieldOfView * 0.5f * Mathf::Deg2Rad);
  v.tanHalfX = v.tanHalfY * aspect;
  v.orthoHalfY = camera.orthographicSize;
  v.orthoHalfX = camera.orthographicSize * aspect;
  v.nearZ = std::max(camera.nearClipPlane, 1e-3f);
  v.farZ = camera.farClipPlane;
  v.light = (v.inv * (-lightDirection)).normalized();
  v.up = v.inv * Vector3::up();

  scratch_.clear();
  batches_.clear();
  triOrder_.clear();
  overlays_.clear();
  static const std::string kUnlit = "Unlit/Color", kGauge = "Sprites/Gauge";

  for (const Ref<Renderer>& ref : frame.renderers) {
    Renderer* r = ref.Get();
    if (!r) continue;
    const GameObject* go = r->gameObjectPtr();
    if (!go || !((camera.cullingMask >> go->layer()) & 1)) continue;
    // Slot 0 without copying the shared handle (the frame holds the renderer alive).
    const Material* mat = r->sharedMaterials.empty() ? nullptr : r->sharedMaterials[0].get();
    const std::string* shader = mat && mat->shader() ? &mat->shader()->name() : nullptr;
    const Transform& tr = *go->transformPtr();
    const Vector3 worldPos = tr.position();
    Vector3 camPos = v.inv * (worldPos - v.pos);
    if (shader && *shader == kGauge) {
      if (camPos.z > v.nearZ) overlays_.push_back({camPos.z, 1, r, camPos});
      continue;
    }
    const MeshFilter* filter = r->meshFilter();
    if (!filter || !filter->sharedMesh) continue;
    Color base = mat ? mat->color() : Color::white();
    if (base.a <= 0.0f) continue;
    Batch b;
    b.queue = mat ? mat->renderQueue : 2000;
    b.order = r->sortingOrder;
    // The mesh's box in the world: its centre placed, its extents along the placed axes.
    const Mesh& mesh = *filter->sharedMesh;
    const Bounds& local = mesh.bounds();
    Vector3 ax = tr.TransformVector(Vector3::right()), ay = tr.TransformVector(Vector3::up()),
            az = tr.TransformVector(Vector3::forward());
    Bounds box;
    box.center = worldPos + ax * local.center.x + ay * local.center.y + az * local.center.z;
    const Vector3 e = local.extents;
    box.extents = Vector3(std::fabs(ax.x) * e.x + std::fabs(ay.x) * e.y + std::fabs(az.x) * e.z,
                          std::fabs(ax.y) * e.x + std::fabs(ay.y) * e.y + std::fabs(az.y) * e.z,
                          std::fabs(ax.z) * e.x + std::fabs(ay.z) * e.y + std::fabs(az.z) * e.z);
    Vector3 size = box.size();
    b.flat = size.y <= 0.05f && size.y <= 0.1f * std::max(size.x, size.z);
    b.height = box.center.y;
    b.depth = (v.inv * (box.center - v.pos)).z;
    b.first = scratch_.size();
    bool outline = AddMesh(v, worldPos, tr.rotation(), tr.lossyScale(), mesh, base,
                           !(shader && *shader == kUnlit));
    b.count = scratch_.size() - b.first;
    if (!b.count) continue;
    const SDL_Vertex* t = &scratch_[b.first];
    b.convex = outline;
    b.uniform = true;
    b.x0 = b.x1 = t[0].position.x;
    b.y0 = b.y1 = t[0].position.y;
    for (std::size_t i = 0; i < b.count; ++i) {
      const SDL_Vertex& q = t[i];
      b.uniform = b.uniform && q.color.r == t[0].color.r && q.color.g == t[0].color.g &&
                  q.color.b == t[0].color.b && q.color.a == t[0].color.a;
      b.x0 = std::min(b.x0, q.position.x), b.x1 = std::max(b.x1, q.position.x);
      b.y0 = std::min(b.y0, q.position.y), b.y1 = std::max(b.y1, q.position.y);
    }
    batches_.push_back(b);
  }

  std::stable_sort(batches_.begin(), batches_.end(), [](const Batch& a, const Batch& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.order != b.order) return a.order < b.order;
    if (a.flat != b.flat) return a.flat;
    if (a.flat && a.height != b.height) return a.height < b.height;
    return a.depth > b.depth;
  });
  FlattenTranslucentOnOpaque();
  LayerOverlappingTranslucent();
  std::size_t total = 0;
  for (const Batch& b : batches_) total += b.count / 3 * 3;
  out_.resize(total);
  SDL_Vertex* dst = out_.data();
  for (const Batch& b : batches_) {
    // Back to front inside the mesh as well, for shapes that are not convex.
    std::size_t t0 = b.first / 3, tn = b.count / 3;
    std::sort(triOrder_.begin() + t0, triOrder_.begin() + t0 + tn,
              [](const auto& x, const auto& y) { return x.first > y.first; });
    for (std::size_t i = t0; i < t0 + tn; ++i) {
      const SDL_Vertex* src = &scratch_[triOrder_[i].second * 3];
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      dst += 3;
    }
  }
  triangles_ += static_cast<int>(out_.size() / 3);
  {
    SDL_Rect viewport;
    bands_ = InOutputPixels(w, h, viewport);
  }
  std::size_t covered = 0;
  if (clear && !batches_.empty()) covered = ClearUnderFirstPolygon(batches_[0].count, *clear, w, h);
  if (!covered) clearAll();
  Submit(covered);

  // Labels and bars over the geometry, far ones first.
  TextMesh::CollectActive(labels_);
  for (TextMesh* t : labels_) {
    if (t->text.empty() || !t->isActiveAndEnabled()) continue;
    if (!((camera.cullingMask >> t->gameObject()->layer()) & 1)) continue;
    Vector3 c = v.inv * (t->transform()->position() - v.pos);
    if (c.z > v.nearZ && c.z < v.farZ) overlays_.push_back({c.z, 0, t, c});
  }
  std::stable_sort(overlays_.begin(), overlays_.end(),
                   [](const Overlay& a, const Overlay& b) { return a.depth > b.depth; });
  for (const Overlay& o : overlays_) {
    if (o.kind == 0)
      DrawLabel(v, *static_cast<const TextMesh*>(o.what), o.cam, fonts);
    else
      DrawBar(v, *static_cast<const Renderer*>(o.what), o.cam);
  }
}

namespace {

struct Pt {
  double x, y;
};

// Twice the signed area of the triangle a, b, q (positive when q lies left of a → b).
template <class P>
double Turn(const P& a, const P& b, const P& q) {
  return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
}

// Convex hull of the points (monotone chain), in positive turn order.
template <class P>
std::vector<P> Hull(std::vector<P> pts) {
  if (pts.size() < 3) return {};
  std::sort(pts.begin(), pts.end(),
            [](const P& a, const P& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  std::vector<P> hull(2 * pts.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && Turn(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  for (std::size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Turn(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  hull.resize(k > 0 ? k - 1 : 0);
  return hull;
}

// The outline of a flat mesh whose triangles tile a convex polygon without gaps, as vertex
// indices in the winding of its triangles; empty when the mesh is not like that.
std::vector<int> ConvexOutline(const Mesh& mesh) {
  const auto& v = mesh.vertices;
  const auto& t = mesh.triangles;
  if (t.size() < 9 || !mesh.colors.empty()) return {};
  Vector3 n;
  for (std::size_t i = 0; i + 2 < t.size() && n.sqrMagnitude() < 1e-12f; i += 3)
    n = Vector3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
  if (n.sqrMagnitude() < 1e-12f) return {};
  n = n.normalized();
  Vector3 u =
      Vector3::Cross(n, std::fabs(n.y) < 0.9f ? Vector3::up() : Vector3::right()).normalized();
  Vector3 w = Vector3::Cross(n, u);
  Vector3 o = v[t[0]];
  double area = 0.0, extent = 0.0;
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
    Vector3 c = Vector3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
    float along = Vector3::Dot(c, n);
    if (along < 0.0f) return {};  // folded back: not one flat sheet
    area += 0.5 * along;
  }
  std::vector<int> used(t.begin(), t.end());
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  for (int i : used) extent = std::max(extent, static_cast<double>((v[i] - o).magnitude()));
  for (int i : used)
    if (std::fabs(Vector3::Dot(v[i] - o, n)) > 1e-5 * std::max(extent, 1.0)) return {};
  // Convex hull in the plane (monotone chain), counter-clockwise around n.
  struct P {
    double x, y;
    int i;
  };
  std::vector<P> pts;
  for (int i : used) pts.push_back({Vector3::Dot(v[i] - o, u), Vector3::Dot(v[i] - o, w), i});
  std::vector<P> hull = Hull(std::move(pts));
  if (hull.size() < 3) return {};
  double hullArea = 0.0;
  for (std::size_t i = 1; i + 1 < hull.size(); ++i)
    hullArea += 0.5 * Turn(hull[0], hull[i], hull[i + 1]);
  if (std::fabs(hullArea - area) > 1e-4 * std::max(hullArea, 1e-9)) return {};
  // The hull winds counter-clockwise around n in (u, w); the triangles' own winding gives
  // Cross(b - a, c - a) along n, and (u, w, n) is right-handed, so the order already matches.
  std::vector<int> fan;
  for (std::size_t i = 1; i + 1 < hull.size(); ++i) {
    fan.push_back(hull[0].i);
    fan.push_back(hull[i].i);
    fan.push_back(hull[i + 1].i);
  }
  return fan;
}

// A coarser version of a detailed mesh by vertex clustering: vertices that fall into the same
// cell of a `cells`³ grid over the mesh's bounds become one (the first of them), and the
// triangles that collapse are dropped. Indices still address the mesh's own vertices.
std::vector<int> Clustered(const Mesh& mesh, int cells) {
  const auto& v = mesh.vertices;
  const auto& t = mesh.triangles;
  if (t.size() < 3 * 160 || !mesh.colors.empty()) return {};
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
    int a = rep[t[i]], b = rep[t[i + 1]], c = rep[t[i + 2]];
    if (a == b || b == c || a == c) continue;
    if (Vector3::Cross(v[b] - v[a], v[c] - v[a]).sqrMagnitude() < 1e-12f) continue;
    out.insert(out.end(), {a, b, c});
  }
  if (out.size() * 2 > t.size()) return {};  // not worth it
  return out;
}

}  // namespace

namespace {


Uint8 Over(Uint8 src, Uint8 dst, float a) {
  return static_cast<Uint8>(std::lround(std::clamp(src * a + dst * (1.0f - a), 0.0f, 255.0f)));
}

}  // namespace

// Whether two convex polygons are apart: some edge of one separates them.
bool Apart(const std::vector<Pt>& a, const std::vector<Pt>& b) {
  auto separates = [](const std::vector<Pt>& p, const std::vector<Pt>& q) {
    for (std::size_t e = 0; e < p.size(); ++e) {
      const Pt& s = p[e];
      const Pt& t = p[(e + 1) % p.size()];
      bool allOut = true;
      for (const Pt& r : q)
        if (Turn(s, t, r) > 0.0) {
          allOut = false;
          break;
        }
      if (allOut) return true;
    }
    return false;
  };
  if (a.size() < 3 || b.size() < 3) return false;
  return separates(a, b) || separates(b, a);
}

namespace {

// Convex hulls of runs of vertices (the batches' outlines on screen), each worked out the
// first time it is asked for.
class LazyHulls {
 public:
  explicit LazyHulls(const std::vector<SDL_Vertex>& vertices) : vertices_(vertices) {}
  void Add(std::size_t first, std::size_t count) {
    runs_.emplace_back(first, count);
    hulls_.emplace_back();
    done_.push_back(0);
  }
  const std::vector<Pt>& operator()(std::size_t i) {
    if (!done_[i]) {
      auto [first, count] = runs_[i];
      std::vector<Pt> pts;
      pts.reserve(count);
      for (std::size_t k = 0; k < count; ++k)
        pts.push_back({vertices_[first + k].position.x, vertices_[first + k].position.y});
      hulls_[i] = Hull(std::move(pts));
      done_[i] = 1;
    }
    return hulls_[i];
  }

 private:
  const std::vector<SDL_Vertex>& vertices_;
  std::vector<std::pair<std::size_t, std::size_t>> runs_;
  std::vector<std::vector<Pt>> hulls_;
  std::vector<char> done_;
};

}  // namespace

void Renderer3D::FlattenTranslucentOnOpaque() {
  LazyHulls HullOf(scratch_);
  for (const Batch& b : batches_) HullOf.Add(b.first, b.count);
  for (std::size_t i = 0; i < batches_.size(); ++i) {
    const Batch& top = batches_[i];
    if (!top.flat || !top.uniform) continue;
    const SDL_Color c = scratch_[top.first].color;
    if (c.a == 255 || c.a == 0) continue;
    const std::vector<Pt>& topHull = HullOf(i);
    // The nearest thing drawn before it that reaches under it must cover it all.
    for (std::size_t j = i; j-- > 0;) {
      const Batch& under = batches_[j];
      if (under.x1 < top.x0 || under.x0 > top.x1 || under.y1 < top.y0 || under.y0 > top.y1)
        continue;
      const SDL_Color u = scratch_[under.first].color;
      const std::vector<Pt>& hull = HullOf(j);
      // Boxes that meet while the shapes do not (neighbouring shadows): look further down.
      if (under.convex && top.convex && Apart(hull, topHull)) continue;
      if (!under.flat || !under.uniform || !under.convex || u.a != 255 || under.height > top.height)
        break;
      if (hull.size() < 3) break;
      // Every corner at least a pixel inside each edge: the blended edge pixels stay on it.
      bool inside = true;
      for (std::size_t k = 0; k < top.count && inside; ++k) {
        Pt q{scratch_[top.first + k].position.x, scratch_[top.first + k].position.y};
        for (std::size_t e = 0; e < hull.size() && inside; ++e) {
          const Pt& a = hull[e];
          const Pt& b = hull[(e + 1) % hull.size()];
          double len = std::hypot(b.x - a.x, b.y - a.y);
          inside = Turn(a, b, q) >= 1.0 * len;
        }
      }
      if (!inside) break;
      const SDL_Color flat = Blend(c, u);
      for (std::size_t k = 0; k < top.count; ++k) scratch_[top.first + k].color = flat;
      break;
    }
  }
}


namespace {

// The part of convex polygon `p` inside convex polygon `q` (both in positive turn order).
std::vector<Pt> Intersect(std::vector<Pt> p, const std::vector<Pt>& q) {
  std::vector<Pt> next;
  for (std::size_t e = 0; e < q.size() && p.size() >= 3; ++e) {
    const Pt& a = q[e];
    const Pt& b = q[(e + 1) % q.size()];
    next.clear();
    for (std::size_t i = 0; i < p.size(); ++i) {
      const Pt& s = p[i];
      const Pt& t = p[(i + 1) % p.size()];
      double ds = Turn(a, b, s), dt = Turn(a, b, t);
      if (ds >= 0.0) next.push_back(s);
      if ((ds >= 0.0) != (dt >= 0.0)) {
        double k = ds / (ds - dt);
        next.push_back({s.x + (t.x - s.x) * k, s.y + (t.y - s.y) * k});
      }
    }
    p.swap(next);
  }
  return p.size() >= 3 ? p : std::vector<Pt>{};
}

double Area(const std::vector<Pt>& p) {
  double a = 0.0;
  for (std::size_t i = 1; i + 1 < p.size(); ++i) a += 0.5 * Turn(p[0], p[i], p[i + 1]);
  return a;
}

}  // namespace

SDL_Color Renderer3D::Blend(SDL_Color color, SDL_Color under) {
  const std::uint64_t key = (std::uint64_t{color.r} << 48) | (std::uint64_t{color.g} << 40) |
                            (std::uint64_t{color.b} << 32) | (std::uint64_t{color.a} << 24) |
                            (std::uint64_t{under.r} << 16) | (std::uint64_t{under.g} << 8) |
                            under.b;
  auto it = blends_.find(key);
  if (it != blends_.end()) return it->second;
  const float a = color.a / 255.0f;
  SDL_Color out{Over(color.r, under.r, a), Over(color.g, under.g, a), Over(color.b, under.b, a),
                255};
  // A blended fill draws into a temporary surface with alpha and blits that onto the output.
  SDL_Window* window = SDL_RenderGetWindow(renderer_);
  Uint32 format = window ? SDL_GetWindowPixelFormat(window) : Uint32{SDL_PIXELFORMAT_UNKNOWN};
  if (SDL_BYTESPERPIXEL(format) != 4) format = SDL_PIXELFORMAT_ARGB8888;
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, format);
  Uint32 srcFormat = dst && dst->format->Amask ? format : Uint32{SDL_PIXELFORMAT_ARGB8888};
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, srcFormat);
  if (src && dst) {
    SDL_FillRect(dst, nullptr, SDL_MapRGBA(dst->format, under.r, under.g, under.b, 255));
    SDL_FillRect(src, nullptr, SDL_MapRGBA(src->format, color.r, color.g, color.b, color.a));
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
    if (SDL_BlitSurface(src, nullptr, dst, nullptr) == 0) {
      Uint8 r, g, b;
      SDL_GetRGB(*static_cast<Uint32*>(dst->pixels), dst->format, &r, &g, &b);
      out = {r, g, b, 255};
    }
  }
  if (src) SDL_FreeSurface(src);
  if (dst) SDL_FreeSurface(dst);
  if (blends_.size() > 4096) blends_.clear();
  blends_.emplace(key, out);
  return out;
}

void Renderer3D::LayerOverlappingTranslucent() {
  LazyHulls hullOf(scratch_);
  for (const Batch& b : batches_) hullOf.Add(b.first, b.count);
  auto sameColor = [](SDL_Color a, SDL_Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
  };
  auto boxesMeet = [](const Batch& a, const Batch& b) {
    return !(a.x1 < b.x0 || a.x0 > b.x1 || a.y1 < b.y0 || a.y0 > b.y1);
  };
  auto candidate = [&](const Batch& b) {
    if (!b.flat || !b.uniform || !b.convex || !b.count) return false;
    Uint8 a = scratch_[b.first].color.a;
    return a != 0 && a != 255;
  };
  // What each candidate lies on: the opaque convex flats of one colour drawn before it that reach
  // under it, down to one that holds it wholly (a pixel in); nothing else may reach under it.
  std::vector<std::vector<std::size_t>> stacks(batches_.size());
  for (std::size_t i = 0; i < batches_.size(); ++i) {
    const Batch& top = batches_[i];
    if (!candidate(top)) continue;
    const SDL_Color c = scratch_[top.first].color;
    const std::vector<Pt>& topHull = hullOf(i);
    if (topHull.size() < 3) continue;
    std::vector<std::size_t> stack;
    bool held = false;
    for (std::size_t j = i; j-- > 0 && !held;) {
      const Batch& under = batches_[j];
      if (!boxesMeet(under, top)) continue;
      if (candidate(under) && sameColor(scratch_[under.first].color, c)) continue;
      const std::vector<Pt>& hull = hullOf(j);
      if (under.convex && Apart(hull, topHull)) continue;
      if (!under.flat || !under.uniform || !under.convex ||
          scratch_[under.first].color.a != 255 || under.height > top.height || hull.size() < 3)
        break;
      stack.push_back(j);
      held = true;
      for (const Pt& q : topHull)
        for (std::size_t e = 0; e < hull.size() && held; ++e) {
          const Pt& a = hull[e];
          const Pt& b = hull[(e + 1) % hull.size()];
          held = Turn(a, b, q) >= std::hypot(b.x - a.x, b.y - a.y);
        }
    }
    if (!held) continue;
    std::reverse(stack.begin(), stack.end());
    stacks[i] = std::move(stack);
  }
  struct Layer {
    std::vector<Pt> poly;
    std::size_t last;  // the highest member in it
    int depth;         // how many members cover it
  };
  std::vector<std::size_t> members;
  std::vector<Layer> layers;
  std::vector<char> done(batches_.size(), 0);
  std::vector<std::pair<std::size_t, Batch>> inserts;
  // Draws the members (in order, one colour) opaque, their layers after the last of them.
  auto drawLayered = [&](const std::vector<std::size_t>& run) {
    const SDL_Color c = scratch_[batches_[run.front()].first].color;
    // Overlaps of two, three, ... run, each level inside the one before.
    layers.clear();
    bool tooMany = false;
    for (std::size_t k = 0; k < run.size(); ++k) layers.push_back({hullOf(run[k]), k, 1});
    for (std::size_t l = 0; l < layers.size() && !tooMany; ++l)
      for (std::size_t k = layers[l].last + 1; k < run.size(); ++k) {
        if (!boxesMeet(batches_[run[layers[l].last]], batches_[run[k]])) continue;
        std::vector<Pt> both = Intersect(layers[l].poly, hullOf(run[k]));
        if (both.empty() || Area(both) < 0.25) continue;
        if (layers.size() >= 128) {
          tooMany = true;
          break;
        }
        layers.push_back({std::move(both), k, layers[l].depth + 1});
      }
    if (tooMany) return;
    auto shade = [&](SDL_Color under, int depth) {
      for (int d = 0; d < depth; ++d) under = Blend(c, under);
      return under;
    };
    // Each layer over each flat under it, in the order the blending would have met them.
    Batch extra = batches_[run.back()];
    extra.first = scratch_.size();
    extra.uniform = false;
    extra.convex = false;
    for (const Layer& layer : layers) {
      const std::vector<std::size_t>& stack = stacks[run[layer.last]];
      for (std::size_t s = 0; s < stack.size(); ++s) {
        std::vector<Pt> piece =
            s == 0 ? layer.poly : Intersect(layer.poly, hullOf(stack[s]));
        if (piece.size() < 3 || (s > 0 && Area(piece) < 0.25)) continue;
        const SDL_Color col = shade(scratch_[batches_[stack[s]].first].color, layer.depth);
        // The order inside a batch goes by this key, largest first.
        const float key = -static_cast<float>(layer.depth * 4096 + static_cast<int>(s));
        for (std::size_t k = 1; k + 1 < piece.size(); ++k) {
          triOrder_.emplace_back(key, scratch_.size() / 3);
          for (const Pt& p : {piece[0], piece[k], piece[k + 1]})
            scratch_.push_back({{static_cast<float>(p.x), static_cast<float>(p.y)}, col, {0, 0}});
        }
      }
    }
    extra.count = scratch_.size() - extra.first;
    for (std::size_t m : run) batches_[m].count = 0;  // drawn in the layers
    if (extra.count) inserts.push_back({run.back() + 1, extra});
  };
  for (std::size_t i = 0; i < batches_.size(); ++i) {
    if (stacks[i].empty() || done[i]) continue;
    const SDL_Color c = scratch_[batches_[i].first].color;
    members.clear();
    for (std::size_t j = i; j < batches_.size(); ++j)
      if (!stacks[j].empty() && sameColor(scratch_[batches_[j].first].color, c))
        members.push_back(j), done[j] = 1;
    // A run of them is drawn after its last one, so nothing else drawn among a run may reach
    // over one of it drawn before (what lies under one of them is a flat in its stack, or is
    // hidden under the flat that holds it). Such a thing ends a run.
    auto blocks = [&](std::size_t j, std::size_t m) {
      if (!boxesMeet(batches_[j], batches_[m])) return false;
      if (batches_[j].convex && Apart(hullOf(j), hullOf(m))) return false;
      return !(m > j && (j < stacks[m].front() ||
                         std::find(stacks[m].begin(), stacks[m].end(), j) != stacks[m].end()));
    };
    auto overlap = [&](std::size_t x, std::size_t y) {
      return boxesMeet(batches_[x], batches_[y]) && !Apart(hullOf(x), hullOf(y));
    };
    std::vector<std::vector<std::size_t>> runs{{members.front()}};
    for (std::size_t n = 1; n < members.size(); ++n) {
      std::vector<std::size_t>& run = runs.back();
      bool ends = false;
      for (std::size_t j = run.back() + 1; j < members[n] && !ends; ++j)
        for (std::size_t m : run)
          if (blocks(j, m)) ends = true;
      if (ends)
        runs.push_back({members[n]});
      else
        run.push_back(members[n]);
    }
    for (std::size_t r = 0; r < runs.size(); ++r) {
      // A run reaching over an earlier one stays blended: its layers would miss that one's.
      bool alone = true;
      for (std::size_t q = 0; q < r && alone; ++q)
        for (std::size_t x : runs[q])
          for (std::size_t y : runs[r])
            if (overlap(x, y)) alone = false;
      if (alone) drawLayered(runs[r]);
    }
  }
  for (std::size_t k = inserts.size(); k-- > 0;)
    batches_.insert(batches_.begin() + static_cast<long>(inserts[k].first), inserts[k].second);
}

const Renderer3D::Shape& Renderer3D::ShapeOf(const Mesh& mesh) {
  double sum = 0.0;
  for (const Vector3& p : mesh.vertices) sum += p.x + 3.0 * p.y + 7.0 * p.z;
  if (shapes_.size() > 2048) shapes_.clear();
  Shape& s = shapes_[&mesh];
  if (s.vertexCount != mesh.vertices.size() || s.indexCount != mesh.triangles.size() ||
      s.checksum != sum) {
    s.vertexCount = mesh.vertices.size();
    s.indexCount = mesh.triangles.size();
    s.checksum = sum;
    s.triangles = ConvexOutline(mesh);
    s.outline = !s.triangles.empty();
    if (!s.outline) s.triangles = mesh.triangles;
    s.coarse = Clustered(mesh, 8);
    auto usedBy = [&](const std::vector<int>& tris) {
      std::vector<int> u(tris.begin(), tris.end());
      std::sort(u.begin(), u.end());
      u.erase(std::unique(u.begin(), u.end()), u.end());
      return u;
    };
    s.used = usedBy(s.triangles);
    s.coarseUsed = usedBy(s.coarse);
  }
  return s;
}

bool Renderer3D::AddMesh(const View& v, Vector3 position, Quaternion rotation, Vector3 ls,
                         const Mesh& mesh, Color base, bool lit) {
  Mat3 m = Mat3::FromQuaternion(v.inv * rotation, ls);
  Vector3 offset = v.inv * (position - v.pos);
  static thread_local std::vector<Vector3> cam;
  const auto& verts = mesh.vertices;
  const Shape& shape = ShapeOf(mesh);
  // Small on screen: the coarse version (the detail would be lost in a few pixels anyway).
  const Bounds& mb = mesh.bounds();
  float radius =
      mb.extents.magnitude() * std::max({std::fabs(ls.x), std::fabs(ls.y), std::fabs(ls.z)});
  float ppu = v.ortho ? v.vh / (2.0f * v.orthoHalfY)
                      : v.vh / (2.0f * std::max(offset.z, v.nearZ) * v.tanHalfY);
  const bool coarse = !shape.coarse.empty() && radius * ppu < 48.0f;
  const auto& tris = coarse ? shape.coarse : shape.triangles;
  cam.resize(verts.size());
  for (int i : coarse ? shape.coarseUsed : shape.used) cam[i] = m * verts[i] + offset;
  bool colored = mesh.colors.size() == verts.size();
  for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
    int ia = tris[i], ib = tris[i + 1], ic = tris[i + 2];
    Vector3 p[3] = {cam[ia], cam[ib], cam[ic]};
    if (p[0].z < v.nearZ && p[1].z < v.nearZ && p[2].z < v.nearZ) continue;
    if (p[0].z > v.farZ && p[1].z > v.farZ && p[2].z > v.farZ) continue;
    Vector3 n = Vector3::Cross(p[1] - p[0], p[2] - p[0]);
    // Front faces wind clockwise seen from outside: their normal points at the eye.
    if (v.ortho ? n.z >= 0.0f : Vector3::Dot(n, p[0]) >= 0.0f) continue;
    if (!v.ortho) {
      // Wholly outside one side of the view.
      auto outside = [&](float Vector3::*axis, float tanHalf, float sign) {
        for (const Vector3& q : p)
          if (sign * (q.*axis) < q.z * tanHalf) return false;
        return true;
      };
      if (outside(&Vector3::x, v.tanHalfX, 1) || outside(&Vector3::x, v.tanHalfX, -1) ||
          outside(&Vector3::y, v.tanHalfY, 1) || outside(&Vector3::y, v.tanHalfY, -1))
        continue;
    }
    Color c = base;
    if (colored) c = c * ((mesh.colors[ia] + mesh.colors[ib] + mesh.colors[ic]) / 3.0f);
    if (lit) {
      float len = n.magnitude();
      if (len > 0.0f) n = n / len;
      float k =
          0.5f + 0.12f * Vector3::Dot(n, v.up) + 0.5f * std::max(0.0f, Vector3::Dot(n, v.light));
      c = Color(c.r * k, c.g * k, c.b * k, c.a);
    }
    EmitTriangle(v, p, ToSdl(c));
  }
  return shape.outline && &tris == &shape.triangles;
}

void Renderer3D::EmitTriangle(const View& v, const Vector3* p, SDL_Color color) {
  // Clip against the near plane and a guard band around the view (keeps coordinates small).
  // Most triangles lie well inside: no clipping.
  bool inside = true;
  for (int i = 0; i < 3 && inside; ++i) {
    const Vector3& q = p[i];
    float gx = v.ortho ? kGuardBand * v.orthoHalfX : kGuardBand * v.tanHalfX * q.z;
    float gy = v.ortho ? kGuardBand * v.orthoHalfY : kGuardBand * v.tanHalfY * q.z;
    inside = q.z >= v.nearZ && std::fabs(q.x) <= gx && std::fabs(q.y) <= gy;
  }
  if (inside) {
    float depth = (p[0].z + p[1].z + p[2].z) * (1.0f / 3.0f);
    triOrder_.emplace_back(depth, scratch_.size() / 3);
    scratch_.push_back({v.Project(p[0]), color, {0, 0}});
    scratch_.push_back({v.Project(p[1]), color, {0, 0}});
    scratch_.push_back({v.Project(p[2]), color, {0, 0}});
    return;
  }
  Vector3 poly[12], next[12];
  int n = 3;
  poly[0] = p[0], poly[1] = p[1], poly[2] = p[2];
  auto dist = [&](int plane, const Vector3& q) -> float {
    float gx = v.ortho ? kGuardBand * v.orthoHalfX : kGuardBand * v.tanHalfX * q.z;
    float gy = v.ortho ? kGuardBand * v.orthoHalfY : kGuardBand * v.tanHalfY * q.z;
    switch (plane) {
      case 0:
        return q.z - v.nearZ;
      case 1:
        return gx - q.x;
      case 2:
        return gx + q.x;
      case 3:
        return gy - q.y;
      default:
        return gy + q.y;
    }
  };
  for (int plane = 0; plane < 5 && n >= 3; ++plane) {
    bool allIn = true;
    for (int i = 0; i < n; ++i)
      if (dist(plane, poly[i]) < 0.0f) allIn = false;
    if (allIn) continue;
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const Vector3& a = poly[i];
      const Vector3& b = poly[(i + 1) % n];
      float da = dist(plane, a), db = dist(plane, b);
      if (da >= 0.0f) next[m++] = a;
      if ((da >= 0.0f) != (db >= 0.0f) && m < 12) next[m++] = a + (b - a) * (da / (da - db));
      if (m >= 11) break;
    }
    n = m;
    std::copy(next, next + n, poly);
  }
  if (n < 3) return;
  SDL_FPoint s[12];
  float depth = 0.0f;
  for (int i = 0; i < n; ++i) {
    s[i] = v.Project(poly[i]);
    depth += poly[i].z;
  }
  depth /= static_cast<float>(n);
  for (int i = 1; i + 1 < n; ++i) {
    triOrder_.emplace_back(depth, scratch_.size() / 3);
    scratch_.push_back({s[0], color, {0, 0}});
    scratch_.push_back({s[i], color, {0, 0}});
    scratch_.push_back({s[i + 1], color, {0, 0}});
  }
}

std::size_t Renderer3D::ClearUnderFirstPolygon(std::size_t count, SDL_Color clear, int w, int h) {
  // A ground plane under everything else fills most of the frame: filling it by clearing and
  // drawing only the background around it saves rasterising those pixels twice.
  if (count < 3 || count > out_.size()) return 0;
  const SDL_Color c = out_[0].color;
  if (c.a != 255) return 0;
  for (std::size_t i = 0; i < count; ++i) {
    const SDL_Color& o = out_[i].color;
    if (o.r != c.r || o.g != c.g || o.b != c.b || o.a != c.a) return 0;
  }
  using P = Pt;
  auto cross = [](const P& a, const P& b, const P& q) { return Turn(a, b, q); };
  std::vector<P> pts;
  pts.reserve(count);
  double area = 0.0;
  for (std::size_t i = 0; i < count; i += 3) {
    P a{out_[i].position.x, out_[i].position.y}, b{out_[i + 1].position.x, out_[i + 1].position.y},
        q{out_[i + 2].position.x, out_[i + 2].position.y};
    area += 0.5 * std::fabs(cross(a, b, q));
    pts.insert(pts.end(), {a, b, q});
  }
  // The triangles must tile their convex hull exactly.
  std::vector<P> hull = Hull(std::move(pts));
  if (hull.size() < 3) return 0;
  double hullArea = 0.0;
  for (std::size_t i = 1; i + 1 < hull.size(); ++i) hullArea += 0.5 * cross(hull[0], hull[i], hull[i + 1]);
  if (hullArea <= 0.0 || std::fabs(hullArea - area) > 1e-4 * hullArea) return 0;

  // The frame outside the polygon: for each edge, what is outside it but inside all earlier
  // edges. These pieces are convex, disjoint and together cover the rest of the frame.
  std::vector<P> rest = {{0, 0}, {static_cast<double>(w), 0},
                         {static_cast<double>(w), static_cast<double>(h)},
                         {0, static_cast<double>(h)}};
  auto clip = [&](const std::vector<P>& poly, const P& a, const P& b, double sign) {
    std::vector<P> outPoly;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const P& p = poly[i];
      const P& q = poly[(i + 1) % poly.size()];
      double dp = sign * cross(a, b, p), dq = sign * cross(a, b, q);
      if (dp >= 0.0) outPoly.push_back(p);
      if ((dp >= 0.0) != (dq >= 0.0)) {
        double t = dp / (dp - dq);
        outPoly.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
      }
    }
    return outPoly;
  };
  std::vector<std::vector<P>> pieces;
  for (std::size_t i = 0; i < hull.size() && rest.size() >= 3; ++i) {
    const P& a = hull[i];
    const P& b = hull[(i + 1) % hull.size()];
    std::vector<P> piece = clip(rest, a, b, -1.0);
    if (piece.size() >= 3) pieces.push_back(std::move(piece));
    rest = clip(rest, a, b, 1.0);
  }
  // SDL cuts corners to whole pixels, so a corner of one piece lying on an edge of another (or
  // of the polygon) must be a corner of that edge too, or a crack of the cleared colour opens
  // along it. Such edges are split there, and their piece is drawn as a fan around its centre.
  std::vector<P> corners = hull;
  for (const auto& piece : pieces) corners.insert(corners.end(), piece.begin(), piece.end());
  run_.clear();
  const SDL_Color bg{clear.r, clear.g, clear.b, 255};
  auto emit = [&](const P& p) {
    run_.push_back({{static_cast<float>(p.x), static_cast<float>(p.y)}, bg, {0, 0}});
  };
  std::vector<P> ring;
  for (const auto& piece : pieces) {
    ring.clear();
    for (std::size_t j = 0; j < piece.size(); ++j) {
      const P& p = piece[j];
      const P& q = piece[(j + 1) % piece.size()];
      ring.push_back(p);
      double dx = q.x - p.x, dy = q.y - p.y, len2 = dx * dx + dy * dy;
      if (len2 < 1e-12) continue;
      std::vector<std::pair<double, P>> on;
      for (const P& r : corners) {
        double t = ((r.x - p.x) * dx + (r.y - p.y) * dy) / len2;
        if (t <= 1e-9 || t >= 1.0 - 1e-9) continue;
        double off = std::fabs(cross(p, q, r)) / std::sqrt(len2);
        if (off < 1e-3) on.push_back({t, r});
      }
      std::sort(on.begin(), on.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
      for (std::size_t k = 0; k < on.size(); ++k)
        if (k == 0 || on[k].first - on[k - 1].first > 1e-9) ring.push_back(on[k].second);
    }
    if (ring.size() == piece.size()) {
      for (std::size_t j = 1; j + 1 < piece.size(); ++j)
        for (const P& p : {piece[0], piece[j], piece[j + 1]}) emit(p);
      continue;
    }
    P centre{0, 0};
    for (const P& p : piece) centre.x += p.x / piece.size(), centre.y += p.y / piece.size();
    for (std::size_t j = 0; j < ring.size(); ++j)
      for (const P& p : {centre, ring[j], ring[(j + 1) % ring.size()]}) emit(p);
  }
  Clear(c, w, h);
  Fill(run_.data(), run_.size(), false);
  return count;
}

namespace {

// The x range that a triangle with corners (x[i], y[i]) covers within the strip ya <= y <= yb.
bool StripRange(const int* x, const int* y, double ya, double yb, double& lo, double& hi) {
  lo = 1e30, hi = -1e30;
  for (int i = 0; i < 3; ++i) {
    if (y[i] >= ya && y[i] <= yb) lo = std::min(lo, double(x[i])), hi = std::max(hi, double(x[i]));
    int j = (i + 1) % 3;
    if (y[i] == y[j]) continue;
    for (double yy : {ya, yb}) {
      if (yy < std::min(y[i], y[j]) || yy > std::max(y[i], y[j])) continue;
      double at = x[i] + double(x[j] - x[i]) * (yy - y[i]) / double(y[j] - y[i]);
      lo = std::min(lo, at), hi = std::max(hi, at);
    }
  }
  return lo <= hi;
}

// What filling costs, in opaque pixels: each pixel of a box, and each triangle drawn on its own
// (a blended one also gets a temporary surface the size of its box).
constexpr double kBlendPixel = 2.5, kPiece = 400.0, kBlendPiece = 700.0;
constexpr int kBandMinBox = 3000;  // smaller boxes are not worth a look

}  // namespace

void Renderer3D::Fill(const SDL_Vertex* v, std::size_t count, bool blend) {
  if (count < 3) return;
  SDL_SetRenderDrawBlendMode(renderer_, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  plain_.clear();
  auto flushPlain = [&] {
    if (plain_.empty()) return;
    SDL_RenderGeometry(renderer_, nullptr, plain_.data(), static_cast<int>(plain_.size()), nullptr,
                       0);
    plain_.clear();
  };
  const double pixel = blend ? kBlendPixel : 1.0, piece = blend ? kBlendPiece : kPiece;
  for (std::size_t i = 0; i + 2 < count; i += 3) {
    const SDL_Vertex* t = v + i;
    // SDL fills the triangle between its corners cut to whole pixels, over the box between them.
    int x[3], y[3];
    for (int k = 0; k < 3; ++k) {
      x[k] = static_cast<int>(t[k].position.x);
      y[k] = static_cast<int>(t[k].position.y);
    }
    int x0 = std::min({x[0], x[1], x[2]}), x1 = std::max({x[0], x[1], x[2]});
    int y0 = std::min({y[0], y[1], y[2]}), y1 = std::max({y[0], y[1], y[2]});
    long long box = static_cast<long long>(x1 - x0) * (y1 - y0);
    // No pixel row or column, or no area between the cut corners: SDL fills nothing.
    if (box == 0 ||
        static_cast<long long>(x[1] - x[0]) * (y[2] - y[0]) ==
            static_cast<long long>(y[1] - y[0]) * (x[2] - x[0]))
      continue;
    int bestBand = 0;
    if (bands_ && box >= kBandMinBox && t[0].position.x == t[0].position.x) {
      // Try a few band heights; keep the cheapest when it beats one box.
      double best = static_cast<double>(box) * pixel;
      for (int band : {128, 64, 32, 16}) {
        if (band * 2 > y1 - y0) continue;
        double cost = 0.0;
        for (int ya = y0; ya < y1; ya += band) {
          int yb = std::min(ya + band, y1);
          double lo, hi;
          if (!StripRange(x, y, ya, yb, lo, hi)) continue;
          int cx0 = std::max(x0, static_cast<int>(std::floor(lo)) - 1);
          int cx1 = std::min(x1, static_cast<int>(std::ceil(hi)) + 1);
          cost += static_cast<double>(std::max(0, cx1 - cx0)) * (yb - ya) * pixel + piece;
        }
        if (cost < best) best = cost, bestBand = band;
      }
    }
    if (!bestBand) {
      plain_.insert(plain_.end(), t, t + 3);
      continue;
    }
    flushPlain();
    for (int ya = y0; ya < y1; ya += bestBand) {
      int yb = std::min(ya + bestBand, y1);
      double lo, hi;
      if (!StripRange(x, y, ya, yb, lo, hi)) continue;
      int cx0 = std::max(x0, static_cast<int>(std::floor(lo)) - 1);
      int cx1 = std::min(x1, static_cast<int>(std::ceil(hi)) + 1);
      if (cx1 <= cx0) continue;
      SDL_Rect clip{cx0, ya, cx1 - cx0, yb - ya};
      SDL_RenderSetClipRect(renderer_, &clip);
      SDL_RenderGeometry(renderer_, nullptr, t, 3, nullptr, 0);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
  }
  flushPlain();
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Renderer3D::Submit(std::size_t first) {
  // Opaque runs without blending (much cheaper to rasterise), translucent runs blended. A run
  // is a stretch of out_, filled in place.
  bool runOpaque = true;
  std::size_t runStart = first, i = first;
  auto flush = [&] {
    Fill(out_.data() + runStart, i - runStart, !runOpaque);
    runStart = i;
  };
  for (; i + 2 < out_.size(); i += 3) {
    bool opaque = out_[i].color.a == 255;
    if (opaque != runOpaque) {
      flush();
      runOpaque = opaque;
    }
  }
  flush();
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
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
  SDL_FPoint at = v.Project(cam);
  float left = at.x - TextAnchorX(label.anchor) * maxW;
  float top = at.y - (1.0f - TextAnchorY(label.anchor)) * totalH;
  SDL_Color c = ToSdl(label.color);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const FontCache::Line* line = fonts.Get(lines[i], px, bold, outline, c);
    if (!line) continue;
    float inner = static_cast<float>(line->width - 2 * outline);
    float x = left;
    if (label.alignment == TextAlignment::Center) x += (maxW - inner) * 0.5f;
    if (label.alignment == TextAlignment::Right) x += maxW - inner;
    SDL_FRect dst{x - outline, top + static_cast<float>(skip * static_cast<int>(i)) - outline,
                  static_cast<float>(line->width), static_cast<float>(line->height)};
    SDL_SetTextureAlphaMod(line->texture, c.a);
    FontCache::Draw(renderer_, *line, dst);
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
  SDL_FPoint at = v.Project(cam);
  SDL_FRect outer{at.x - w * 0.5f - 1.0f, at.y - h * 0.5f - 1.0f, w + 2.0f, h + 2.0f};
  SDL_Color b = ToSdl(back), f = ToSdl(front);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, b.r, b.g, b.b, b.a);
  SDL_RenderFillRectF(renderer_, &outer);
  SDL_FRect inner{at.x - w * 0.5f, at.y - h * 0.5f, w * fill, h};
  SDL_SetRenderDrawColor(renderer_, f.r, f.g, f.b, f.a);
  if (inner.w > 0.0f) SDL_RenderFillRectF(renderer_, &inner);
}

}  // namespace tl::sdl2
