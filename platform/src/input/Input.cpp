/*
 * Queues injected pointer, key and finger input and turns it once per frame into the state that
 * the queries read. InputInjector only fills the queues; BeginFrame moves them into the visible
 * fields and returns the pointer samples, which EventSystem::Process dispatches. Key, pointer and
 * touch queries therefore give the same answers throughout a frame, and injected input shows after
 * the next BeginFrame at the earliest. It all lives in one static InputState without a lock, so
 * injecting, advancing and querying must not overlap across threads.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/input/EventSystem.h"
#include "platform/input/InputInjector.h"
#include "platform/render/Screen.h"

namespace tl {
namespace {

struct KeyEvent {
  KeyCode key;
  bool down;
};

// The previous position and pressed flag are those of the last frame; the touch phase and delta
// come from comparing them with the current ones.
struct Finger {
  Vector2 position;
  Vector2 previous;
  bool pressed = false;
  bool wasPressed = false;
};

struct InputState {
  // Pending, applied at the next frame.
  std::vector<Input::PointerSample> pointerQueue;
  struct Delayed {
    Input::PointerSample sample;
    int frames;
  };
  std::vector<Delayed> delayedPointer;  // samples due a number of frames later
  std::vector<KeyEvent> keyQueue;
  std::vector<KeyCode> pendingTaps;  // tapped since the last frame
  std::vector<KeyCode> tapReleases;  // tapped last frame: released in this one
  std::map<int, Finger> pendingFingers;

  // Visible during the current frame.
  Vector2 pointer;
  bool pointerKnown = false;
  bool pressed = false;
  bool pressedDown = false;
  bool releasedUp = false;
  std::set<KeyCode> held, down, up;
  std::map<int, Finger> fingers;  // extra fingers (id > 0)
  Vector2 primaryPrevious;
  bool primaryWasPressed = false;
};

InputState& S() {
  static InputState s;
  return s;
}

}  // namespace

Vector3 Input::mousePosition() {
  return Vector3(S().pointer.x, S().pointer.y, 0.0f);
}
bool Input::mousePresent() {
  return S().pointerKnown;
}

bool Input::GetMouseButton(int button) {
  // Only button 0 exists here, driven by the primary pointer; other buttons read as not pressed.
  return button == 0 && S().pressed;
}
bool Input::GetMouseButtonDown(int button) {
  return button == 0 && S().pressedDown;
}
bool Input::GetMouseButtonUp(int button) {
  return button == 0 && S().releasedUp;
}

bool Input::GetKey(KeyCode key) {
  return S().held.count(key) != 0;
}
bool Input::GetKeyDown(KeyCode key) {
  return S().down.count(key) != 0;
}
bool Input::GetKeyUp(KeyCode key) {
  return S().up.count(key) != 0;
}
bool Input::anyKey() {
  return !S().held.empty() || S().pressed;
}
bool Input::anyKeyDown() {
  return !S().down.empty() || S().pressedDown;
}

namespace {

// Builds the list afresh on each call: the primary pointer as finger 0, then the extra fingers in
// ascending id order. A finger lifted in this frame is still listed, with phase Ended.
std::vector<Touch> CurrentTouches() {
  InputState& s = S();
  std::vector<Touch> out;
  auto add = [&](int id, Vector2 pos, Vector2 prev, bool pressed, bool wasPressed) {
    if (!pressed && !wasPressed) return;
    Touch t;
    t.fingerId = id;
    t.position = pos;
    // A touch that has just begun has no earlier position of its own, so its delta is zero.
    t.deltaPosition = wasPressed ? pos - prev : Vector2::zero();
    if (!wasPressed) {
      t.phase = TouchPhase::Began;
    } else if (!pressed) {
      t.phase = TouchPhase::Ended;
    } else {
      t.phase = (pos - prev).sqrMagnitude() > 0.0f ? TouchPhase::Moved : TouchPhase::Stationary;
    }
    out.push_back(t);
  };
  // Including pressedDown lets a press that was also released within this frame still appear as
  // Began.
  add(0, s.pointer, s.primaryPrevious, s.pressed || s.pressedDown, s.primaryWasPressed);
  if (Input::multiTouchEnabled) {
    for (auto& [id, f] : s.fingers) add(id, f.position, f.previous, f.pressed, f.wasPressed);
  }
  return out;
}

}  // namespace

int Input::touchCount() {
  return static_cast<int>(CurrentTouches().size());
}

Touch Input::GetTouch(int index) {
  std::vector<Touch> touches = CurrentTouches();
  if (index < 0 || index >= static_cast<int>(touches.size()))
    throw std::out_of_range("Input::GetTouch: index " + std::to_string(index) + " of " +
                            std::to_string(touches.size()) + " touches");
  return touches[static_cast<std::size_t>(index)];
}

// Must run once per frame: it first keeps last frame's values and clears the one-frame flags, then
// applies what is queued. A second call in the same frame would wipe the down and up flags before
// anyone read them.
std::vector<Input::PointerSample> Input::BeginFrame() {
  InputState& s = S();
  s.primaryPrevious = s.pointer;
  s.primaryWasPressed = s.pressed;
  s.pressedDown = false;
  s.releasedUp = false;
  s.down.clear();
  s.up.clear();

  std::vector<PointerSample> samples;
  samples.swap(s.pointerQueue);
  for (auto it = s.delayedPointer.begin(); it != s.delayedPointer.end();) {
    // A count of 1 is lowered to 0 by the next call and delivered by the one after, so one frame
    // later than a plain SetPointer. Due samples follow the queued ones.
    if (it->frames <= 0) {
      samples.push_back(it->sample);
      it = s.delayedPointer.erase(it);
    } else {
      --it->frames;
      ++it;
    }
  }
  for (const PointerSample& p : samples) {
    // Each sample is compared with the state left by the one before, so a press and release in the
    // same frame set both flags.
    if (p.pressed && !s.pressed) s.pressedDown = true;
    if (!p.pressed && s.pressed) s.releasedUp = true;
    s.pressed = p.pressed;
    s.pointer = p.position;
    s.pointerKnown = true;
  }

  std::vector<KeyEvent> keys;
  // Releases of last frame's taps go ahead of new events. A key tapped in two successive frames is
  // thus released and pressed again in the second, instead of the new press being ignored as
  // already held.
  for (KeyCode k : s.tapReleases) keys.push_back({k, false});
  // This frame's taps become the releases of the next one.
  s.tapReleases.swap(s.pendingTaps);
  s.pendingTaps.clear();
  keys.insert(keys.end(), s.keyQueue.begin(), s.keyQueue.end());
  s.keyQueue.clear();
  for (const KeyEvent& e : keys) {
    if (e.down) {
      // Repeated downs of a held key do not count as new presses.
      if (s.held.insert(e.key).second) s.down.insert(e.key);
    } else if (s.held.erase(e.key) != 0) {
      s.up.insert(e.key);
    }
  }

  // Has to precede the pending updates, or previous would equal the new position and every delta
  // would be zero.
  for (auto& [id, f] : s.fingers) {
    f.previous = f.position;
    f.wasPressed = f.pressed;
  }
  for (auto& [id, pending] : s.pendingFingers) {
    Finger& f = s.fingers[id];
    f.position = pending.position;
    f.pressed = pending.pressed;
  }
  s.pendingFingers.clear();
  // Fingers that were lifted last frame have reported their end and are gone.
  for (auto it = s.fingers.begin(); it != s.fingers.end();) {
    if (!it->second.pressed && !it->second.wasPressed) {
      it = s.fingers.erase(it);
    } else {
      ++it;
    }
  }
  return samples;
}

void Input::Reset() {
  // Queued and delayed input is dropped too, and keys still held vanish without an up.
  S() = InputState{};
  ClearDeviceOrientation();
}

namespace {
DeviceOrientation& ReportedOrientation() {
  static DeviceOrientation o = DeviceOrientation::Unknown;
  return o;
}
// A separate flag, so that Unknown can itself be reported as an orientation.
bool& HasReportedOrientation() {
  static bool set = false;
  return set;
}
}  // namespace

DeviceOrientation Input::deviceOrientation() {
  if (HasReportedOrientation()) return ReportedOrientation();
  // With nothing reported, the screen shape decides; a square screen counts as landscape.
  return Screen::width() >= Screen::height() ? DeviceOrientation::LandscapeLeft
                                             : DeviceOrientation::Portrait;
}

void Input::SetDeviceOrientation(DeviceOrientation orientation) {
  ReportedOrientation() = orientation;
  HasReportedOrientation() = true;
}

void Input::ClearDeviceOrientation() { HasReportedOrientation() = false; }

void InputInjector::SetPointer(Vector2 screenPos, bool pressed) {
  EventSystem::EnsureInstalled();
  S().pointerQueue.push_back({screenPos, pressed});
}

void InputInjector::SetPointerLater(Vector2 screenPos, bool pressed, int framesLater) {
  EventSystem::EnsureInstalled();
  if (framesLater <= 0) {
    SetPointer(screenPos, pressed);
    return;
  }
  S().delayedPointer.push_back({{screenPos, pressed}, framesLater});
}

// A tap lasting one frame: down and held after the next BeginFrame, released by the one after
// that.
void InputInjector::PressKey(KeyCode key) {
  EventSystem::EnsureInstalled();
  S().keyQueue.push_back({key, true});
  S().pendingTaps.push_back(key);
}

void InputInjector::KeyDown(KeyCode key) {
  EventSystem::EnsureInstalled();
  S().keyQueue.push_back({key, true});
}
void InputInjector::KeyUp(KeyCode key) {
  EventSystem::EnsureInstalled();
  S().keyQueue.push_back({key, false});
}

void InputInjector::SetTouch(int fingerId, Vector2 screenPos, bool pressed) {
  EventSystem::EnsureInstalled();
  // Ids of 0 and below are the primary pointer, which goes through the sample queue and so also
  // drives the pointer events.
  if (fingerId <= 0) {
    SetPointer(screenPos, pressed);
    return;
  }
  // One entry per finger: a later call before the next frame replaces the earlier one.
  Finger& f = S().pendingFingers[fingerId];
  f.position = screenPos;
  f.pressed = pressed;
}

}  // namespace tl
