#pragma once
// Base of the UI controls: interactable flag, pointer state and the colour-tint transition of the
// target graphic (normal, highlighted while the pointer is over it, pressed, disabled).
#include "platform/core/MonoBehaviour.h"
#include "platform/input/EventSystems.h"
#include "platform/math/Color.h"

namespace tl {

class Graphic;

struct ColorBlock {
  Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
  Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1.0f};
  Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
  Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
  float colorMultiplier = 1.0f;
  float fadeDuration = 0.1f;
};

class Selectable : public MonoBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
 public:
  enum class Transition { None, ColorTint };
  enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

  bool interactable = true;
  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  Ref<Graphic> targetGraphic;  // none: the graphic on this object

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;  // follows changes of `interactable`

  bool IsInteractable() const { return interactable; }
  SelectionState currentSelectionState() const;

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;

 protected:
  void UpdateState(bool instant);

 private:
  bool pointerInside_ = false;
  bool pointerDown_ = false;
  bool appliedValid_ = false;
  SelectionState applied_ = SelectionState::Normal;
};

}  // namespace tl
