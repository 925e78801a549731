/*
 * Spawns a touch effect as a child of this object when the primary button goes down. Update picks
 * a camera, ignores presses on graphics whose name contains "shareButton", and places the effect
 * at z = 0. AllDestroyEffects later finds the effects by the template's name.
 */
#include "presentation/TouchEffectManager.h"

#include "platform/core/Object.h"
#include "platform/input/Input.h"
#include "platform/ui/UI.h"

namespace tl {

void TouchEffectManager::Awake() { CheckInstance(); }

Ref<Camera> TouchEffectManager::ChooseCamera() {
  Ref<Camera> chosen = Camera::main();
  const std::vector<Ref<Camera>> all = Camera::allCameras();
  // Among several cameras the greatest depth above -10 wins, the first one on a tie; if none is
  // above it, the main camera stays.
  if (all.size() > 1) {
    float best = -10.0f;
    for (const Ref<Camera>& c : all) {
      if (c->depth > best) {
        best = c->depth;
        chosen = c;
      }
    }
  }
  return chosen;
}

void TouchEffectManager::Update() {
  if (!Input::GetMouseButtonDown(0)) return;
  Ref<Camera> cam = ChooseCamera();
  if (!cam) return;
  const Vector3 pointer = Input::mousePosition();
  raycastResults.clear();
  UI::HitTestAll(Vector2(pointer.x, pointer.y), raycastResults);
  for (const Ref<Graphic>& g : raycastResults)
    if (g && g->gameObject()->name().find("shareButton") != std::string::npos) return;
  if (!effectTemplate) return;
  Vector3 world = cam->ScreenToWorldPoint(pointer);
  world.z = 0.0f;
  Object::Instantiate(effectTemplate->gameObject(), world, Quaternion::identity(), transform());
}

void TouchEffectManager::AllDestroyEffects() {
  if (!effectTemplate) return;
  const std::string name = effectTemplate->gameObject()->name();
  Ref<Transform> self = transform();
  // Counting down keeps the remaining indices valid when a child is removed.
  for (int i = self->childCount() - 1; i >= 0; --i) {
    Ref<Transform> child = self->GetChild(i);
    // A clone's name is the template's name with a suffix, so a substring match is used.
    if (child && child->gameObject()->name().find(name) != std::string::npos)
      Object::Destroy(child->gameObject());
  }
}

}  // namespace tl
