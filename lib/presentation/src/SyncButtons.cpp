// The colour-tint companions of buttons.
#include "platform/core/GameObject.h"
#include "platform/math/Mathf.h"
#include "presentation/SyncButtonColor.h"
#include "presentation/SyncButtonPressedColor.h"
#include "util/DeferredCalls.h"

namespace tl {

namespace {

// Every graphic below `owner`'s object (children and their descendants, depth first), not the
// object's own.
std::vector<Ref<Graphic>> GraphicsBelow(const MonoBehaviour& owner) {
  std::vector<Ref<Graphic>> out;
  GameObject* self = owner.gameObjectPtr();
  for (const Ref<Graphic>& g : owner.GetComponentsInChildren<Graphic>(true))
    if (g->gameObjectPtr() != self) out.push_back(g);
  return out;
}

// The start colour is read once, so each step blends between two fixed ends. The graphic may be
// destroyed while the fade runs, hence the test inside the lambda.
TaskHandle FadeGraphic(const Ref<MonoBehaviour>& owner, const Ref<Graphic>& g, Color target,
                       float duration) {
  Color from = g->color;
  return DeferredCalls::CallLerpSmooth(owner, duration, [g, from, target](float t) {
    if (g) g->color = from + (target - from) * Mathf::Clamp01(t);
  });
}

// Fades left running would write to the same graphics as the new ones, so callers stop them all
// before starting more.
void StopAll(const Ref<MonoBehaviour>& owner, std::vector<TaskHandle>& tasks) {
  for (const TaskHandle& h : tasks) DeferredCalls::SafeStopTask(owner, h);
  tasks.clear();
}

}  // namespace

// SyncButtonColor

bool SyncButtonColor::Tinted() const {
  // A missing selectable counts as not tinted, so callers may use selectable freely once this
  // returns true.
  return selectable && selectable->transition == Selectable::Transition::ColorTint;
}

void SyncButtonColor::Awake() {
  selectable = GetComponent<Selectable>();
  if (!Tinted()) return;
  fadeDuration = selectable->colors.fadeDuration;
  // These colours are the reference for later returns to normal, so they must be read before any
  // tint is applied.
  for (const Ref<Graphic>& g : GraphicsBelow(*this)) graphicDefaultColorMap[g] = g->color;
  watching_ = true;
}

void SyncButtonColor::ApplyDisabledAtOnce() {
  if (!Tinted() || selectable->interactable) return;
  // The tint is applied to the recorded colour, not the current one, so running this from both
  // OnEnable and Start gives the same result: 0.8 with a disabled tint of 0.5 is 0.4 both times.
  for (const auto& [g, c] : graphicDefaultColorMap)
    if (g) g->color = c * selectable->colors.disabledColor;
}

void SyncButtonColor::OnEnable() { ApplyDisabledAtOnce(); }
void SyncButtonColor::Start() { ApplyDisabledAtOnce(); }

void SyncButtonColor::FadeAll(bool toDefault) {
  Ref<MonoBehaviour> self(this);
  StopAll(self, fadeTasks);
  for (const auto& [g, c] : graphicDefaultColorMap) {
    if (!g) continue;
    // Enabling goes back to the recorded colour; disabling multiplies the colour shown at this
    // moment by the disabled tint.
    Color target = toDefault ? c : g->color * selectable->colors.disabledColor;
    TaskHandle h = FadeGraphic(self, g, target, fadeDuration);
    if (h) fadeTasks.push_back(h);
  }
}

void SyncButtonColor::LateUpdate() {
  if (!watching_ || !selectable) return;
  bool now = selectable->interactable;
  // The first pass only records the state, because OnEnable and Start have already coloured a
  // disabled button. Later passes start a fade only when interactable has changed.
  if (!haveBaseline_) {
    haveBaseline_ = true;
  } else if (now != lastInteractable_) {
    FadeAll(now);
  }
  lastInteractable_ = now;
}

// SyncButtonPressedColor

void SyncButtonPressedColor::Awake() {
  button = GetComponent<Button>();
  graphic2DefaultColorMap.clear();
  isPressed = false;
  for (const Ref<Graphic>& g : GraphicsBelow(*this)) syncGraphics.push_back(g);
  // BackToDefaults relies on these colours, so they are taken while the graphics are still
  // untinted.
  for (const Ref<Graphic>& g : syncGraphics) graphic2DefaultColorMap[g] = g->color;
}

void SyncButtonPressedColor::StopFades() { StopAll(Ref<MonoBehaviour>(this), fadeTasks); }

void SyncButtonPressedColor::ClearLater() {
  DeferredCalls::CallWaitForSeconds(Ref<MonoBehaviour>(this), fadeDuration,
                                    [this] { fadeTasks.clear(); });
}

void SyncButtonPressedColor::ChangeTo(Color c) {
  StopFades();
  Ref<MonoBehaviour> self(this);
  for (const Ref<Graphic>& g : syncGraphics) {
    if (!g) continue;
    // The tint multiplies channel by channel: 0.8 under a pressed colour of 0.5 fades to 0.4.
    TaskHandle h = FadeGraphic(self, g, g->color * c, fadeDuration);
    if (h) fadeTasks.push_back(h);
  }
  ClearLater();
}

void SyncButtonPressedColor::BackToDefaults() {
  StopFades();
  Ref<MonoBehaviour> self(this);
  for (const Ref<Graphic>& g : syncGraphics) {
    if (!g) continue;
    // The target is the colour recorded in Awake, so a press that was cut short halfway still
    // returns to the original colour.
    auto it = graphic2DefaultColorMap.find(g);
    if (it == graphic2DefaultColorMap.end()) continue;
    TaskHandle h = FadeGraphic(self, g, it->second, fadeDuration);
    if (h) fadeTasks.push_back(h);
  }
  ClearLater();
}

// Without a Button on the object, the pressed colour of a default ColorBlock is used.
static Color PressedColorOf(const Ref<Button>& b) {
  return b ? b->colors.pressedColor : ColorBlock{}.pressedColor;
}

void SyncButtonPressedColor::OnPointerDown(PointerEventData&) {
  isPressed = true;
  ChangeTo(PressedColorOf(button));
}
void SyncButtonPressedColor::OnPointerUp(PointerEventData&) {
  isPressed = false;
  BackToDefaults();
}
// Leaving the button fades the colours back but keeps isPressed, so coming back with the pointer
// still down tints them again. Only OnPointerUp ends the press.
void SyncButtonPressedColor::OnPointerEnter(PointerEventData&) {
  if (isPressed) ChangeTo(PressedColorOf(button));
}
void SyncButtonPressedColor::OnPointerExit(PointerEventData&) {
  if (isPressed) BackToDefaults();
}

}  // namespace tl
