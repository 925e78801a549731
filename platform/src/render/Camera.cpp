/*
 * Holds a camera's view settings and does the work built on them: drawing into its target texture,
 * running image effects, testing whether renderers are in view, and converting between screen,
 * viewport and world space. The conversions rest on pixelRect(), which turns the normalized rect
 * into pixels, and on aspect(), which follows from it. Screen functions go through viewport space,
 * so the perspective and orthographic cases are handled in the viewport functions alone. Cameras
 * are found through a live list, filtered to those active and enabled.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "RenderSystems.h"
#include "RendererRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Graphics.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"

namespace tl {
namespace {

// Serials start at 1 and rise with each camera constructed, copies included, which gives
// allCameras() a fixed order among equal depths.
std::uint64_t& NextSerial() {
  static std::uint64_t n = 0;
  return n;
}

bool Live(const Camera* c) { return c->isActiveAndEnabled(); }

}  // namespace

Camera::Camera() : serial_(++NextSerial()) { render::EnsureSystems(); }

// A copy takes a new serial and starts without image effects, since the effect list is not carried
// over. The target texture is shared with the source.
Camera::Camera(const Camera& other)
    : Behaviour(other), LiveList<Camera>(other), fieldOfView(other.fieldOfView), nearClipPlane(other.nearClipPlane),
      farClipPlane(other.farClipPlane), rect(other.rect), depth(other.depth),
      orthographic(other.orthographic), orthographicSize(other.orthographicSize),
      backgroundColor(other.backgroundColor), cullingMask(other.cullingMask),
      targetWidth(other.targetWidth), targetHeight(other.targetHeight),
      targetTexture(other.targetTexture), serial_(++NextSerial()) {
  render::EnsureSystems();
}

Camera::~Camera() = default;

// Draws only into a target texture; a camera without one is left alone here.
void Camera::Render() {
  if (targetTexture) RenderDevice::current().Render(*this, *targetTexture, nullptr, {});
}

void Camera::RenderWithShader(const std::shared_ptr<Shader>& shader, std::string_view replacementTag) {
  if (targetTexture) RenderDevice::current().Render(*this, *targetTexture, shader.get(), replacementTag);
}

// Takes over the view settings and the world pose, but leaves this camera's serial and image
// effects as they are. The pose is skipped when either camera has no transform.
void Camera::CopyFrom(const Camera& o) {
  fieldOfView = o.fieldOfView;
  nearClipPlane = o.nearClipPlane;
  farClipPlane = o.farClipPlane;
  rect = o.rect;
  depth = o.depth;
  orthographic = o.orthographic;
  orthographicSize = o.orthographicSize;
  backgroundColor = o.backgroundColor;
  cullingMask = o.cullingMask;
  targetWidth = o.targetWidth;
  targetHeight = o.targetHeight;
  targetTexture = o.targetTexture;
  Ref<Transform> mine = transform(), theirs = o.transform();
  if (mine && theirs) {
    mine->set_position(theirs->position());
    mine->set_rotation(theirs->rotation());
  }
}

// An empty `needed` means the effect is on at all times, and an empty `prepare` means it has
// nothing to set up. The returned id is what RemoveImageEffect() takes.
int Camera::AddImageEffect(ImageEffect effect, std::function<bool()> needed,
                           std::function<void(int, int)> prepare) {
  const int id = nextEffect_++;
  effects_.push_back({id, std::move(effect), std::move(needed), std::move(prepare)});
  return id;
}

void Camera::PrepareImageEffects(int width, int height) const {
  // Copy: a preparation may add or remove effects.
  std::vector<std::function<void(int, int)>> list;
  for (const Effect& e : effects_)
    if (e.prepare && (!e.needed || e.needed())) list.push_back(e.prepare);
  for (const auto& p : list) p(width, height);
}

void Camera::RemoveImageEffect(int id) {
  effects_.erase(std::remove_if(effects_.begin(), effects_.end(),
                                [id](const Effect& e) { return e.id == id; }),
                 effects_.end());
}

bool Camera::needsImageEffects() const {
  for (const Effect& e : effects_)
    if (!e.needed || e.needed()) return true;
  return false;
}

void Camera::RunImageEffects(const std::shared_ptr<RenderTexture>& source,
                             const std::shared_ptr<RenderTexture>& destination) const {
  if (!source || !destination) return;
  // Copy: an effect may add or remove effects.
  std::vector<ImageEffect> list;
  for (const Effect& e : effects_)
    if (!e.needed || e.needed()) list.push_back(e.run);
  if (list.empty()) {
    // With no effect active the picture must still reach the destination, so it is copied across.
    Graphics::Blit(source, destination);
    return;
  }
  // Between effects the picture goes through a temporary target of the source's kind.
  std::shared_ptr<RenderTexture> from = source;
  // Effects run in the order they were added, each reading what the previous one wrote. With
  // three, the path is source, temporary A, temporary B, destination: A is released after the
  // second effect and B after the third, so at most two temporaries are held at once.
  for (std::size_t i = 0; i < list.size(); ++i) {
    const bool last = i + 1 == list.size();
    std::shared_ptr<RenderTexture> to =
        last ? destination
             : RenderTexture::GetTemporary(source->width(), source->height(), 0, source->format());
    list[i](from, to);
    // The source belongs to the caller, so only the temporaries made in this loop are given back.
    if (from != source) RenderTexture::ReleaseTemporary(from);
    from = to;
  }
}

bool Camera::SeesRendererOn(int layerMask) const {
  const int layers = layerMask & cullingMask;
  if (!layers) return false;
  Ref<Transform> t = transform();
  if (!t) return false;
  const Vector3 pos = t->position();
  const Quaternion inv = Quaternion::Inverse(t->rotation());
  // Half the view's height: in world units for an orthographic camera, per unit of depth for a
  // perspective one. A field of view of 60 degrees gives tan(30°), about 0.577.
  const float halfY = orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
  const float halfX = halfY * aspect();
  for (Renderer* r : render::Renderers()) {
    if (!r) continue;
    const GameObject* go = r->gameObjectPtr();
    if (!go || !((layers >> go->layer()) & 1) || !r->isVisible()) continue;
    // The box's corners in the camera's space; the box is out of view when all of them lie
    // beyond one of the view's planes.
    const Bounds b = r->bounds();
    int out[6] = {0, 0, 0, 0, 0, 0};
    // The three low bits of k choose the signs, so k = 5 (binary 101) is the corner at +x, -y, +z.
    for (int k = 0; k < 8; ++k) {
      const Vector3 e = b.extents;
      const Vector3 c = inv * (b.center + Vector3(k & 1 ? e.x : -e.x, k & 2 ? e.y : -e.y,
                                                  k & 4 ? e.z : -e.z) - pos);
      // A perspective view widens with depth, so its side limits scale with the corner's z;
      // orthographic limits stay fixed.
      const float sx = orthographic ? halfX : halfX * c.z, sy = orthographic ? halfY : halfY * c.z;
      out[0] += c.z < nearClipPlane;
      out[1] += c.z > farClipPlane;
      out[2] += c.x < -sx;
      out[3] += c.x > sx;
      out[4] += c.y < -sy;
      out[5] += c.y > sy;
    }
    // A count of 8 means the whole box lies beyond that one plane. A box outside the view without
    // being wholly beyond a single plane still counts as seen, so true means "possibly visible".
    if (std::none_of(out, out + 6, [](int n) { return n == 8; })) return true;
  }
  return false;
}

Ref<Camera> Camera::main() {
  return Ref<Camera>(First([](Camera* c) { return Live(c) && c->CompareTag("MainCamera"); }));
}

std::vector<Ref<Camera>> Camera::allCameras() {
  std::vector<Camera*> live;
  Collect(live);
  live.erase(std::remove_if(live.begin(), live.end(), [](Camera* c) { return !Live(c); }), live.end());
  // Lower depth comes first, and equal depths fall back to creation order.
  std::stable_sort(live.begin(), live.end(), [](Camera* a, Camera* b) {
    return a->depth != b->depth ? a->depth < b->depth : a->serial_ < b->serial_;
  });
  return {live.begin(), live.end()};
}

Rect Camera::pixelRect() const {
  float w = static_cast<float>(targetTexture ? targetTexture->width()
                               : targetWidth > 0 ? targetWidth : Screen::width());
  float h = static_cast<float>(targetTexture ? targetTexture->height()
                               : targetHeight > 0 ? targetHeight : Screen::height());
  float x0 = Mathf::Clamp01(rect.x), y0 = Mathf::Clamp01(rect.y);
  float x1 = Mathf::Clamp01(rect.x + rect.width), y1 = Mathf::Clamp01(rect.y + rect.height);
  return {x0 * w, y0 * h, Mathf::Max(0.0f, x1 - x0) * w, Mathf::Max(0.0f, y1 - y0) * h};
}

int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().width)); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().height)); }

float Camera::aspect() const {
  Rect p = pixelRect();
  // An empty rect yields 1, which avoids a division by zero here.
  return p.height > 0.0f ? p.width / p.height : 1.0f;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
  Rect p = pixelRect();
  return {p.width > 0 ? (s.x - p.x) / p.width : 0.0f, p.height > 0 ? (s.y - p.y) / p.height : 0.0f, s.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
  Rect p = pixelRect();
  return {p.x + v.x * p.width, p.y + v.y * p.height, v.z};
}

// Maps viewport 0..1 to -1..1 and starts the ray on the near plane. In perspective dir has z = 1,
// so scaling it by nearClipPlane lands exactly on that plane. With a 90 degree field of view,
// aspect 2 and near plane 0.3, viewport (1, 0.5) gives the local direction (2, 0, 1) and the local
// start (0.6, 0, 0.3).
Ray Camera::ViewportPointToRay(Vector3 v) const {
  Ref<Transform> t = transform();
  Vector3 pos = t->position();
  Quaternion rot = t->rotation();
  float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
  if (orthographic) {
    Vector3 local(nx * orthographicSize * aspect(), ny * orthographicSize, nearClipPlane);
    return Ray(pos + rot * local, rot * Vector3::forward());
  }
  float tanHalf = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
  Vector3 dir(nx * tanHalf * aspect(), ny * tanHalf, 1.0f);
  return Ray(pos + rot * (dir * nearClipPlane), rot * dir);
}

Ray Camera::ScreenPointToRay(Vector3 s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

// v.z is the depth along the camera's forward axis, not the distance along the ray, matching the z
// that WorldToViewportPoint() returns.
Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
  Ref<Transform> t = transform();
  float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
  Vector3 local;
  if (orthographic) {
    local = {nx * orthographicSize * aspect(), ny * orthographicSize, v.z};
  } else {
    float tanHalf = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    local = {nx * tanHalf * aspect() * v.z, ny * tanHalf * v.z, v.z};
  }
  return t->position() + t->rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

Vector3 Camera::WorldToViewportPoint(Vector3 w) const {
  Ref<Transform> t = transform();
  Vector3 local = Quaternion::Inverse(t->rotation()) * (w - t->position());
  float nx, ny;
  if (orthographic) {
    nx = local.x / (orthographicSize * aspect());
    ny = local.y / orthographicSize;
  } else {
    float tanHalf = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    // Keeps the divisions below finite for points in the camera's own plane. Negative depths keep
    // their sign, so a point behind the camera comes out mirrored and has to be told apart by the
    // returned z.
    float z = std::fabs(local.z) > 1e-12f ? local.z : 1e-12f;
    nx = local.x / (z * tanHalf * aspect());
    ny = local.y / (z * tanHalf);
  }
  return {(nx + 1.0f) * 0.5f, (ny + 1.0f) * 0.5f, local.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 w) const { return ViewportToScreenPoint(WorldToViewportPoint(w)); }

}  // namespace tl
