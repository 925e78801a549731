#pragma once
// Darkens every graphic below a button with the button's pressed colour while it is held, and
// brings them back to their own colours when the pointer comes up or leaves.
#include <unordered_map>
#include <vector>

#include "platform/core/MonoBehaviour.h"
#include "platform/core/Task.h"
#include "platform/input/EventSystems.h"
#include "platform/math/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"

namespace tl {

class SyncButtonPressedColor : public MonoBehaviour,
                               public IPointerDownHandler,
                               public IPointerUpHandler,
                               public IPointerEnterHandler,
                               public IPointerExitHandler {
 public:
  float fadeDuration = 0.1f;
  std::vector<Ref<Graphic>> syncGraphics;
  std::unordered_map<Ref<Graphic>, Color> graphic2DefaultColorMap;
  bool isPressed = false;
  Ref<Button> button;
  std::vector<TaskHandle> fadeTasks;

  void Awake() override;
  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;

 private:
  void ChangeTo(Color c);
  void BackToDefaults();
  void StopFades();
  void ClearLater();
};

}  // namespace tl
