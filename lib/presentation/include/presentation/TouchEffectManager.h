#pragma once
// Spawns a copy of a small effect at the world point of every new press of the primary pointer,
// as a child of the manager, except when the press lands on a UI element whose name contains
// "shareButton" (so a shared screenshot shows no touch mark). The camera is the main one, or,
// with several active cameras, the one of greatest depth above −10.
#include <vector>

#include "platform/core/MonoBehaviour.h"
#include "platform/render/Camera.h"
#include "platform/ui/Graphic.h"
#include "util/SceneSingleton.h"

namespace tl {

class TouchEffectManager : public SceneSingleton<TouchEffectManager> {
 public:
  Ref<Transform> effectTemplate;
  std::vector<Ref<Graphic>> raycastResults;

  void Awake() override;
  void Update() override;

  // Destroys every direct child whose name contains the template's name.
  void AllDestroyEffects();
  // The camera a touch is projected through now (null when there is none).
  static Ref<Camera> ChooseCamera();
};

}  // namespace tl
