/*
 * Turns the frame's pointer samples into enter, exit, down, up, click, drag and drop callbacks on
 * game objects. Process takes the samples from Input::BeginFrame and runs them in order through
 * ProcessSample, which raycasts, updates the single shared State and reaches the handlers through
 * Execute. Process runs only once EnsureInstalled has added it to the engine's Input phase, which
 * the injector calls do on each use. Handlers may destroy objects at will, so references are
 * tested again after callbacks.
 */
#include "platform/input/EventSystem.h"

#include <exception>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/EventSystems.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace tl {
namespace {

struct State {
  PointerEventData data;
  std::vector<Ref<GameObject>> hovered;  // enter chain, bottom first
  bool pressed = false;
  // False until the first sample: with no earlier position to subtract, that sample gets a zero
  // delta.
  bool positionKnown = false;
  // Outcome of the latest raycast; it keeps its value between samples and after a release.
  bool overUI = false;
};

State& S() {
  static State s;
  return s;
}

// The engine generation that Process was last added to; a different current generation means it
// has to be added again.
std::uint64_t installedGeneration = 0;
bool installedOnce = false;
bool resetListenerAdded = false;

// A component takes events while it is live (behaviours) or exists (other components).
bool ShouldSend(Component* c) {
  if (auto* b = dynamic_cast<Behaviour*>(c)) return b->isActiveAndEnabled();
  return c->gameObjectPtr()->activeInHierarchy();
}

// Returns a snapshot of references, so a handler that adds or destroys components cannot disturb
// the loop that is calling them.
template <class I>
std::vector<Ref<Component>> HandlersOn(GameObject* go) {
  std::vector<Ref<Component>> out;
  if (!go) return out;
  for (const Ref<Component>& c : go->GetComponents<Component>())
    if (dynamic_cast<I*>(c.Get()) && ShouldSend(c.Get())) out.push_back(c);
  return out;
}

// Calls `fn` on every live handler of type I on the object; returns whether there was one.
template <class I, class Fn>
bool Execute(const Ref<GameObject>& target, const char* callback, Fn fn) {
  GameObject* go = target.Get();
  if (!go) return false;
  std::vector<Ref<Component>> handlers = HandlersOn<I>(go);
  for (const Ref<Component>& c : handlers) {
    I* h = dynamic_cast<I*>(c.Get());
    if (!h) continue;  // destroyed by an earlier handler
    // An exception is logged here and goes no further, so the remaining handlers and the rest of
    // the pointer sequence still run.
    try {
      fn(*h);
    } catch (const std::exception& e) {
      Debug::LogError("Exception in " + c->TypeName() + "." + callback + ": " + e.what());
    } catch (...) {
      Debug::LogError("Exception in " + c->TypeName() + "." + callback);
    }
  }
  // Counts the handlers found before the calls, so the result is true even when one threw or was
  // destroyed on the way.
  return !handlers.empty();
}

// The object itself or its nearest ancestor with a live handler of type I.
template <class I>
Ref<GameObject> GetEventHandler(const Ref<GameObject>& root) {
  for (GameObject* go = root.Get(); go;) {
    // Disabled handlers do not count, so the search climbs past them to a live one further up.
    if (!HandlersOn<I>(go).empty()) return Ref<GameObject>(go);
    Transform* parent = go->transformPtr()->parentPtr();
    go = parent ? parent->gameObjectPtr() : nullptr;
  }
  return {};
}

template <class I, class Fn>
Ref<GameObject> ExecuteHierarchy(const Ref<GameObject>& root, const char* callback, Fn fn) {
  Ref<GameObject> handler = GetEventHandler<I>(root);
  if (handler) Execute<I>(handler, callback, fn);
  // The handler is returned even if its callback threw, so the caller can still record it as the
  // pressed object.
  return handler;
}

// Finds the lowest shared ancestor, either object included: for Root/Panel/A and Root/Panel/B it
// is Panel. The result is null when the objects stand in separate trees.
Ref<GameObject> FindCommonRoot(const Ref<GameObject>& a, const Ref<GameObject>& b) {
  if (!a || !b) return {};
  for (Transform* t1 = a->transformPtr(); t1; t1 = t1->parentPtr())
    for (Transform* t2 = b->transformPtr(); t2; t2 = t2->parentPtr())
      if (t1 == t2) return Ref<GameObject>(t1->gameObjectPtr());
  return {};
}

void ExitAll(State& s) {
  std::vector<Ref<GameObject>> hovered;
  // The list is emptied before any callback runs, so the state already shows nothing hovered while
  // the exits are sent.
  hovered.swap(s.hovered);
  for (const Ref<GameObject>& go : hovered)
    Execute<IPointerExitHandler>(go, "OnPointerExit",
                                 [&](IPointerExitHandler& h) { h.OnPointerExit(s.data); });
}

// Moves the hover to newEnter, sending exits from the old object upwards and then enters from the
// new one upwards. Both walks stop at the common ancestor: going from Panel/A to Panel/B, A gets
// an exit and B an enter, while Panel stays hovered and hears nothing.
void HandleEnterExit(State& s, const Ref<GameObject>& newEnter) {
  PointerEventData& d = s.data;
  // Also true when the hovered object has been destroyed. Its surviving ancestors are then known
  // only from the hovered list, so they all get their exit there, and the whole new chain is
  // entered below.
  if (!newEnter || !d.pointerEnter) {
    ExitAll(s);
    if (!newEnter) {
      d.pointerEnter = nullptr;
      return;
    }
  }
  if (d.pointerEnter == newEnter) return;
  Ref<GameObject> common = FindCommonRoot(d.pointerEnter, newEnter);
  if (d.pointerEnter) {
    for (Transform* t = d.pointerEnter->transformPtr(); t; t = t->parentPtr()) {
      Ref<GameObject> go(t->gameObjectPtr());
      if (common && go == common) break;
      Execute<IPointerExitHandler>(go, "OnPointerExit",
                                   [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
      // Removes what has just exited, along with destroyed entries, so a later ExitAll does not
      // send a second exit.
      std::erase_if(s.hovered, [&](const Ref<GameObject>& g) { return !g || g == go; });
      if (!d.pointerEnter) break;  // destroyed by its exit handler
    }
  }
  // Set before the enter callbacks, so they already see the new object in the event data.
  d.pointerEnter = newEnter;
  for (Transform* t = newEnter ? newEnter->transformPtr() : nullptr; t; t = t->parentPtr()) {
    Ref<GameObject> go(t->gameObjectPtr());
    if (common && go == common) break;
    s.hovered.push_back(go);
    Execute<IPointerEnterHandler>(go, "OnPointerEnter",
                                  [&](IPointerEnterHandler& h) { h.OnPointerEnter(d); });
    if (!newEnter) break;
  }
}

void ProcessDrag(State& s) {
  PointerEventData& d = s.data;
  if (!d.pointerDrag || !d.IsPointerMoving()) return;
  if (!d.dragging) {
    float threshold = static_cast<float>(EventSystem::pixelDragThreshold);
    // Compares squares to avoid a root. With a threshold of 10, a move of (6, 8) gives 100, which
    // is not below 100, so the drag begins.
    if ((d.pressPosition - d.position).sqrMagnitude() < threshold * threshold) return;
    d.dragging = true;
    Execute<IBeginDragHandler>(d.pointerDrag, "OnBeginDrag",
                               [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
    // The begin handler may have destroyed the dragged object.
    if (!d.pointerDrag) return;
  }
  // A drag taken by another object than the press ends the press without a click.
  if (d.pointerPress != d.pointerDrag) {
    Execute<IPointerUpHandler>(d.pointerPress, "OnPointerUp",
                               [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    d.eligibleForClick = false;
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
  }
  Execute<IDragHandler>(d.pointerDrag, "OnDrag", [&](IDragHandler& h) { h.OnDrag(d); });
}

// Handles one sample as a press, a release or a held move, judged against the pressed flag left by
// the sample before. The position is stored first, so even an ignored sample provides the base for
// the next delta.
void ProcessSample(State& s, Vector2 position, bool pressed) {
  PointerEventData& d = s.data;
  d.delta = s.positionKnown ? position - d.position : Vector2::zero();
  d.position = position;
  s.positionKnown = true;

  bool pressedNow = pressed && !s.pressed;
  bool releasedNow = !pressed && s.pressed;
  if (!pressed && !releasedNow) return;  // a touch pointer only exists while it is down

  RaycastResult hit = EventSystem::Raycast(position);
  s.overUI = static_cast<bool>(hit.graphic);
  d.pointerCurrentRaycast = hit;
  Ref<GameObject> current = hit.gameObject;

  if (pressedNow) {
    s.pressed = true;
    d.eligibleForClick = true;
    // The distance from wherever the last touch ended is not a movement of this one.
    d.delta = Vector2::zero();
    d.dragging = false;
    d.pressPosition = position;
    d.pointerPressRaycast = hit;
    HandleEnterExit(s, current);

    Ref<GameObject> newPressed = ExecuteHierarchy<IPointerDownHandler>(
        current, "OnPointerDown", [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    // An object that handles only clicks must still be remembered as pressed, or the release could
    // not match it.
    if (!newPressed) newPressed = GetEventHandler<IPointerClickHandler>(current);
    float now = Time::unscaledTime();
    if (newPressed && newPressed == d.pointerPress && now - d.clickTime < 0.3f) {
      ++d.clickCount;
    } else {
      d.clickCount = 1;
    }
    d.clickTime = now;
    d.pointerPress = newPressed;
    d.rawPointerPress = current;
    // Only a candidate at this point: ProcessDrag starts the drag once the pointer has moved past
    // the threshold.
    d.pointerDrag = GetEventHandler<IDragHandler>(current);
    if (d.pointerDrag)
      Execute<IInitializePotentialDragHandler>(
          d.pointerDrag, "OnInitializePotentialDrag",
          [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
  }

  if (releasedNow) {
    s.pressed = false;
    Execute<IPointerUpHandler>(d.pointerPress, "OnPointerUp",
                               [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    // A click needs the handler under the pointer now to be the one that was pressed: pressing A
    // and releasing over B clicks neither.
    Ref<GameObject> clickHandler = GetEventHandler<IPointerClickHandler>(current);
    if (d.pointerPress && d.pointerPress == clickHandler && d.eligibleForClick) {
      d.pointerClick = d.pointerPress;
      Execute<IPointerClickHandler>(d.pointerPress, "OnPointerClick",
                                    [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    }
    // The drop goes out before OnEndDrag and while pointerDrag is still set, so the receiver can
    // tell what was dropped on it.
    if (d.pointerDrag && d.dragging)
      ExecuteHierarchy<IDropHandler>(current, "OnDrop", [&](IDropHandler& h) { h.OnDrop(d); });
    d.eligibleForClick = false;
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
    if (d.pointerDrag && d.dragging)
      Execute<IEndDragHandler>(d.pointerDrag, "OnEndDrag",
                               [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    d.dragging = false;
    d.pointerDrag = nullptr;
    // The finger has left the screen: nothing is under it any more.
    HandleEnterExit(s, Ref<GameObject>());
    return;
  }

  // Hover is brought up to date first, so drag handlers see the current pointerEnter.
  HandleEnterExit(s, current);
  ProcessDrag(s);
}

}  // namespace

// Can be called any number of times: the system is added once per engine generation, and the reset
// listener once in all. Clearing installedOnce on reset makes the next call install again even if
// the generation number is unchanged.
void EventSystem::EnsureInstalled() {
  if (!resetListenerAdded) {
    resetListenerAdded = true;
    Engine::AddResetListener([] {
      Input::Reset();
      EventSystem::Reset();
      installedOnce = false;
    });
  }
  Engine& engine = Engine::Instance();
  if (installedOnce && installedGeneration == engine.generation()) return;
  installedOnce = true;
  installedGeneration = engine.generation();
  engine.AddSystem(EnginePhase::Input, "EventSystem", [] { EventSystem::Process(); });
}

void EventSystem::Process() {
  // Called before the sendPointerEvents test because it also advances the key, button and touch
  // state, which must move on even when no events are sent.
  std::vector<Input::PointerSample> samples = Input::BeginFrame();
  if (!sendPointerEvents) return;
  State& s = S();
  if (samples.empty()) {
    // Things may have moved under a held pointer: enter and exit follow them.
    if (s.pressed) ProcessSample(s, s.data.position, true);
    return;
  }
  for (const Input::PointerSample& p : samples) ProcessSample(s, p.position, p.pressed);
}

const PointerEventData& EventSystem::pointerData() {
  return S().data;
}

bool EventSystem::IsPointerOverGameObject() {
  return S().overUI;
}

RaycastResult EventSystem::Raycast(Vector2 screenPosition) {
  RaycastResult r;
  r.screenPosition = screenPosition;
  // The UI comes first: when its raycaster claims the point, physics is not asked, so a graphic
  // hides colliders behind it.
  if (uiRaycaster_ && uiRaycaster_(screenPosition, r)) return r;
  Ref<Camera> cam = Camera::main();
  // Without a main camera the result carries just the screen position, and its null gameObject
  // counts as hitting nothing.
  if (!cam) return r;
  Ray ray = cam->ScreenPointToRay(Vector3(screenPosition.x, screenPosition.y, 0.0f));
  RaycastHit hit;
  if (Physics::Raycast(ray, hit, cam->farClipPlane, physicsEventMask) && hit.collider) {
    r.collider = hit.collider;
    r.gameObject = hit.collider->gameObject();
    r.distance = hit.distance;
    r.worldPosition = hit.point;
    r.worldNormal = hit.normal;
  }
  return r;
}

void EventSystem::Reset() {
  // Forgets a held press, hover or drag without sending up, exit or end-drag callbacks.
  S() = State{};
}

}  // namespace tl
