#pragma once
// Carries a selectable's colour tint for the disabled state over to every graphic below it: when
// the selectable stops being interactable the graphics fade to their colours times the disabled
// colour, and back when it becomes interactable again. Does nothing for other transitions.
#include <unordered_map>
#include <vector>

#include "platform/core/MonoBehaviour.h"
#include "platform/core/Task.h"
#include "platform/math/Color.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

namespace tl {

class SyncButtonColor : public MonoBehaviour {
 public:
  Ref<Selectable> selectable;
  float fadeDuration = 0.1f;
  std::unordered_map<Ref<Graphic>, Color> graphicDefaultColorMap;
  std::vector<TaskHandle> fadeTasks;

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void LateUpdate() override;

 private:
  bool Tinted() const;
  void ApplyDisabledAtOnce();
  void FadeAll(bool toDefault);
  bool watching_ = false;
  bool haveBaseline_ = false;
  bool lastInteractable_ = true;
};

}  // namespace tl
