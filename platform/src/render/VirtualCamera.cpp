/*
 * Steers the main camera from whichever virtual camera currently wins by priority. Virtual cameras
 * enter a process-wide registry when constructed and leave it when destroyed; UpdateCamera picks
 * the winner, works out its pose and writes it to the main camera, blending when the winner
 * changes. The blend advances by the frame's delta time on each call, so UpdateCamera should run
 * once a frame, after followed objects have moved.
 */
#include "platform/render/VirtualCamera.h"

#include <algorithm>
#include <vector>

#include "RenderSystems.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"

namespace tl {
namespace {

std::vector<VirtualCamera*>& Registry() {
  static std::vector<VirtualCamera*> r;
  return r;
}

std::uint64_t& ActivationCounter() {
  static std::uint64_t n = 0;
  return n;
}

struct BrainState {
  std::uint64_t generation = 0;
  float blend = 0.0f;
  Ref<VirtualCamera> live;
  bool blending = false;
  float elapsed = 0.0f;
  Vector3 fromPosition;
  Quaternion fromRotation;
  float fromFov = 60.0f;
};

BrainState& Brain() {
  static BrainState s;
  // A new engine generation starts from a fresh state, so neither the live camera nor the blend
  // time set earlier carries over.
  std::uint64_t g = Engine::Instance().generation();
  if (s.generation != g) {
    s = BrainState{};
    s.generation = g;
  }
  return s;
}


}  // namespace

VirtualCamera::VirtualCamera() {
  Registry().push_back(this);
  render::EnsureSystems();
}

// A copy has to register itself, as the registry holds addresses. The activation serial is not
// copied; OnEnable gives the copy its own.
VirtualCamera::VirtualCamera(const VirtualCamera& other)
    : MonoBehaviour(other), Priority(other.Priority), Follow(other.Follow), LookAt(other.LookAt),
      followOffset(other.followOffset), fieldOfView(other.fieldOfView) {
  Registry().push_back(this);
  render::EnsureSystems();
}

VirtualCamera::~VirtualCamera() {
  // The registry holds raw pointers, so an entry left behind would dangle in the next
  // ActiveVirtualCamera.
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void VirtualCamera::OnEnable() { activation_ = ++ActivationCounter(); }

Vector3 VirtualCamera::TargetPosition() const {
  if (Follow) return Follow->position() + followOffset;
  return transform()->position();
}

Quaternion VirtualCamera::TargetRotation() const {
  if (LookAt) {
    // The direction starts at the followed position, not at the transform's own. Closer than about
    // 1e-6 units it gives no usable direction, and the transform's rotation is used.
    Vector3 d = LookAt->position() - TargetPosition();
    if (d.sqrMagnitude() > 1e-12f) return Quaternion::LookRotation(d);
  }
  return transform()->rotation();
}

Ref<VirtualCamera> CameraBrain::ActiveVirtualCamera() {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* v : Registry()) {
    if (!v->isActiveAndEnabled()) continue;
    // Higher priority wins, and among equals the one enabled last: with priorities 10, 10, 5 and
    // serials 1, 4, 9 the second wins.
    if (!best || v->Priority > best->Priority ||
        (v->Priority == best->Priority && v->activationSerial() > best->activationSerial()))
      best = v;
  }
  return Ref<VirtualCamera>(best);
}

float CameraBrain::defaultBlend() { return Brain().blend; }
void CameraBrain::set_defaultBlend(float seconds) { Brain().blend = Mathf::Max(0.0f, seconds); }
bool CameraBrain::IsBlending() { return Brain().blending; }

void CameraBrain::UpdateCamera() {
  BrainState& s = Brain();
  Ref<Camera> cam = Camera::main();
  Ref<VirtualCamera> v = ActiveVirtualCamera();
  if (!cam || !v) {
    // Remembering the winner even without a main camera means that no blend starts when one
    // appears later.
    s.live = v;
    s.blending = false;
    return;
  }
  Ref<Transform> t = cam->transform();
  if (!(s.live == v)) {
    if (s.live && s.blend > 0.0f) {
      s.blending = true;
      s.elapsed = 0.0f;
      // The blend starts from the camera's present pose, so a change in the middle of a blend goes
      // on from there without a jump.
      s.fromPosition = t->position();
      s.fromRotation = t->rotation();
      s.fromFov = cam->fieldOfView;
    } else {
      s.blending = false;
    }
    s.live = v;
  }
  Vector3 pos = v->TargetPosition();
  Quaternion rot = v->TargetRotation();
  float fov = v->fieldOfView;
  if (s.blending) {
    s.elapsed += Time::deltaTime();
    // With a blend of 2 seconds and 0.5 elapsed the ratio is 0.25 before easing. The target pose
    // is worked out anew on each call, so the blend also follows a moving target.
    float k = Mathf::SmoothStep(0.0f, 1.0f, s.elapsed / s.blend);
    if (s.elapsed >= s.blend) s.blending = false;
    pos = Vector3::Lerp(s.fromPosition, pos, k);
    rot = Quaternion::Slerp(s.fromRotation, rot, k);
    fov = Mathf::Lerp(s.fromFov, fov, k);
  }
  t->SetPositionAndRotation(pos, rot);
  cam->fieldOfView = fov;
}

}  // namespace tl
