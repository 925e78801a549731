/*
 * Eases this object towards its target while a listed camera object is active, starting from the
 * main camera's place.
 */
#include "scene/SmoothFollow.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"

namespace tl {

void SmoothFollow::LateUpdate() {
  bool live = false;
  for (const auto& c : cameras) live = live || (c && c->activeInHierarchy());
  if (!live || !target) {
    following_ = false;
    return;
  }
  Ref<Transform> t = transform();
  if (!following_) {
    following_ = true;
    Ref<Camera> cam = Camera::main();
    t->set_position(cam ? cam->transform()->position() - followOffset : target->position());
  }
  // The exponential keeps the pace alike at different frame rates; unscaled time keeps it moving
  // during a pause.
  float k = 1.0f - std::exp(-sharpness * Time::unscaledDeltaTime());
  t->set_position(Vector3::Lerp(t->position(), target->position(), k));
}

}  // namespace tl
