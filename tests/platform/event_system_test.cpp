/*
 * Checks which pointer events reach which object, and in what order, by driving a simulated
 * pointer through engine frames. The tests put colliders under a camera that looks straight down,
 * turn a world point into a pixel and feed pointer states to InputInjector; the following step
 * delivers the events. Recorders append what they receive to one global list, which Take returns
 * and empties, so a comparison covers only the frames since the previous one. Engine and screen
 * state is global too, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/input/EventSystems.h"
#include "platform/input/InputInjector.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/ui/UI.h"
#include "platform/ui/UITestInput.h"

namespace tl {
namespace {

// Shared by all Recorders, so the order of events across different objects is kept; SetUp clears
// it between tests.
std::vector<std::string> events;

// Records every pointer event it receives as "<object>:<event>".
class Recorder : public MonoBehaviour,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
 public:
  bool disableColliderOnDown = false;
  bool throwOnDown = false;
  void OnPointerDown(PointerEventData& e) override {
    // Recorded before anything else, so the event shows in the list even when the handler goes on
    // to throw.
    Add("down");
    if (disableColliderOnDown) GetComponent<Collider>()->set_enabled(false);
    if (throwOnDown) throw std::runtime_error("boom");
  }
  void OnPointerUp(PointerEventData&) override { Add("up"); }
  void OnPointerClick(PointerEventData&) override { Add("click"); }
  void OnPointerEnter(PointerEventData&) override { Add("enter"); }
  void OnPointerExit(PointerEventData&) override { Add("exit"); }
  void OnBeginDrag(PointerEventData& e) override {
    Add("begin");
    // How far the pointer was from the press point when the drag began; the threshold test reads
    // it.
    beginDelta = e.position - e.pressPosition;
  }
  void OnDrag(PointerEventData&) override { Add("drag"); }
  void OnEndDrag(PointerEventData&) override { Add("end"); }
  Vector2 beginDelta;

 private:
  // Uses the name of the object that carries the Recorder, not of the collider that was hit, which
  // lets the parent test tell the two apart.
  void Add(const char* what) { events.push_back(name() + ":" + what); }
};

class EventSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Screen::Reset();
    Screen::SetResolution(540, 960);
    events.clear();
    // A camera 10 units above the ground, looking straight down.
    Ref<GameObject> camGo = GameObject::Create("Main Camera");
    camGo->set_tag("MainCamera");
    camGo->transform()->set_position({0, 10, 0});
    // A pitch of 90 degrees turns the view from +z to straight down, so moving a box along x moves
    // it across the screen.
    camGo->transform()->set_rotation(Quaternion::Euler(90, 0, 0));
    cam = camGo->AddComponent<Camera>();
  }
  void TearDown() override {
    Engine::Reset();
    Screen::Reset();
  }
  Ref<Recorder> MakeBox(const std::string& name, Vector3 pos) {
    Ref<GameObject> go = GameObject::Create(name);
    go->transform()->set_position(pos);
    go->AddComponent<BoxCollider>();
    return go->AddComponent<Recorder>();
  }
  Vector2 ScreenOf(Vector3 world) {
    Vector3 s = cam->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  // Each call is one whole frame: the state is set first, then the step processes it.
  void Pointer(Vector2 p, bool pressed) {
    InputInjector::SetPointer(p, pressed);
    backend.Step();
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }

  // Declared ahead of the backend, so it is constructed earlier and destroyed later than the
  // backend.
  LogCapture log;
  HeadlessBackend backend;
  Ref<Camera> cam;
};

using Events = std::vector<std::string>;

TEST_F(EventSystemTest, PressDragReleaseOrdersDownBeginDragUpEnd) {
  MakeBox("A", {0, 0, 0});
  backend.Step();
  Vector2 p = ScreenOf({0, 0.5f, 0});
  Pointer(p, true);
  EXPECT_EQ(Take(), (Events{"A:enter", "A:down"}));
  Pointer(p + Vector2(6, 0), true);  // below the threshold
  EXPECT_EQ(Take(), Events{});
  // 12 px is past the threshold of 10, and the frame that begins the drag also delivers its first
  // drag event.
  Pointer(p + Vector2(12, 0), true);
  EXPECT_EQ(Take(), (Events{"A:begin", "A:drag"}));
  Pointer(p + Vector2(14, 0), true);
  Pointer(p + Vector2(14, 0), true);   // no movement: no drag
  Pointer(p + Vector2(400, 0), true);  // far off the box: the drag still goes to A
  // Three frames are covered here: the move to 14 px gives a drag, the still one gives nothing,
  // and the jump gives an exit followed by a drag.
  EXPECT_EQ(Take(), (Events{"A:drag", "A:exit", "A:drag"}));
  Pointer(p + Vector2(400, 0), false);
  EXPECT_EQ(Take(), (Events{"A:up", "A:end"})) << "no click after a drag";
}

TEST_F(EventSystemTest, TapGivesDownUpClickWithoutDrag) {
  MakeBox("A", {0, 0, 0});
  backend.Step();
  Vector2 p = ScreenOf({0, 0.5f, 0});
  Pointer(p, true);
  Pointer(p + Vector2(3, 4), true);  // a wobble of 5 px stays a tap
  Pointer(p + Vector2(3, 4), false);
  // The exit comes last although the pointer is still over A: a release ends the hover, so the
  // next press enters again.
  EXPECT_EQ(Take(), (Events{"A:enter", "A:down", "A:up", "A:click", "A:exit"}));
  // Press and release within one frame still make a tap.
  InputInjector::SetPointer(p, true);
  // Set before any step, so the press has to be remembered and not overwritten by the release.
  InputInjector::SetPointer(p, false);
  backend.Step();
  EXPECT_EQ(Take(), (Events{"A:enter", "A:down", "A:up", "A:click", "A:exit"}));
  // Nothing under the pointer: no events, no error.
  Pointer({5, 5}, true);
  Pointer({5, 5}, false);
  EXPECT_EQ(Take(), Events{});
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(EventSystemTest, EnterAndExitReachCollidersBeneathTheGrabbedOne) {
  Ref<Recorder> a = MakeBox("A", {0, 0, 0});
  a->disableColliderOnDown = true;  // the grab gesture switches its own collider off
  MakeBox("B", {3, 0, 0});
  backend.Step();
  Vector2 pa = ScreenOf({0, 0.5f, 0}), pb = ScreenOf({3, 0.5f, 0});
  // Makes sure the jump from A to B is well past the 10 px threshold; otherwise the drag expected
  // below might not begin.
  ASSERT_GT(Vector2::Distance(pa, pb), 20.0f);
  Pointer(pa, true);
  EXPECT_EQ(Take(), (Events{"A:enter", "A:down"}));
  Pointer(pa + Vector2(0, 1), true);
  EXPECT_EQ(Take(), Events{"A:exit"}) << "A's collider is off now";
  Pointer(pb, true);
  EXPECT_EQ(Take(), (Events{"B:enter", "A:begin", "A:drag"})) << "enter precedes the drag";
  Pointer(pb + Vector2(0, 2), true);
  EXPECT_EQ(Take(), Events{"A:drag"});
  Pointer(pa, true);
  // The pointer is back over A, but there is no A:enter because its collider is still off. A gets
  // the drag only as the object that was pressed.
  EXPECT_EQ(Take(), (Events{"B:exit", "A:drag"}));
  Pointer(pb, true);
  Pointer(pb, false);
  EXPECT_EQ(Take(), (Events{"B:enter", "A:drag", "A:up", "A:end", "B:exit"}))
      << "the release goes to A, the one pressed; B is left last";
}

TEST_F(EventSystemTest, HandlersOnAParentReceiveTheChildCollidersEvents) {
  Ref<GameObject> parent = GameObject::Create("Parent");
  Ref<GameObject> child = GameObject::Create("Child");
  child->transform()->SetParent(parent->transform(), false);
  child->AddComponent<BoxCollider>();
  // The parent has the handlers but no collider, and the child the reverse, so events must travel
  // up from the hit object.
  parent->AddComponent<Recorder>();
  backend.Step();
  Vector2 p = ScreenOf({0, 0.5f, 0});
  Pointer(p, true);
  Pointer(p, false);
  EXPECT_EQ(Take(),
            (Events{"Parent:enter", "Parent:down", "Parent:up", "Parent:click", "Parent:exit"}));
}

TEST_F(EventSystemTest, UIOverAColliderTakesThePress) {
  MakeBox("A", {0, 0, 0});
  Ref<Canvas> canvas = UI::CreateCanvas("Canvas");
  Ref<Button> button = UI::CreateButton("Button", canvas->transform(), "Go");
  // Larger than the 540 by 960 screen in both directions, so that the button lies over A's pixel.
  button->GetComponent<RectTransform>()->sizeDelta = {1080, 1920};
  int clicks = 0;
  button->onClick.Subscribe(button, [&] { ++clicks; });
  backend.Step();
  Vector2 p = ScreenOf({0, 0.5f, 0});
  Pointer(p, true);
  EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
  Pointer(p, false);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Take(), Events{}) << "the collider beneath saw nothing";

  // With the button gone, the same pixel reaches A, which shows that the button was what held the
  // events back.
  button->gameObject()->SetActive(false);
  Pointer(p, true);
  Pointer(p, false);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Take(), (Events{"A:enter", "A:down", "A:up", "A:click", "A:exit"}));
}

TEST_F(EventSystemTest, AThrowingHandlerIsLoggedAndTheGestureGoesOn) {
  Ref<Recorder> a = MakeBox("A", {0, 0, 0});
  a->throwOnDown = true;
  backend.Step();
  Vector2 p = ScreenOf({0, 0.5f, 0});
  Pointer(p, true);
  Pointer(p, false);
  // The list is that of a normal tap: the exception costs neither the release nor the click.
  EXPECT_EQ(Take(), (Events{"A:enter", "A:down", "A:up", "A:click", "A:exit"}));
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.Contains("Recorder.OnPointerDown: boom"));
}

TEST_F(EventSystemTest, DragThresholdIsMeasuredFromThePressPosition) {
  Ref<Recorder> a = MakeBox("A", {0, 0, 0});
  backend.Step();
  Vector2 p = ScreenOf({0, 0.5f, 0});
  // The pixel offsets in these tests, such as 6 and 12, are chosen around this value and have to
  // change with it.
  EXPECT_EQ(EventSystem::pixelDragThreshold, 10);
  Pointer(p, true);
  // Small steps that add up: the drag begins once 10 px from the press point, not per step.
  for (int i = 1; i <= 4; ++i) Pointer(p + Vector2(0, 3.0f * i), true);
  // The pointer moves through 3, 6, 9 and 12 px; the fourth position is the first past 10, so the
  // drag begins at 12.
  EXPECT_NEAR(a->beginDelta.y, 12.0f, 1e-4f);
  Pointer(p, false);
  Events e = Take();
  EXPECT_EQ(std::count(e.begin(), e.end(), "A:begin"), 1);
  EXPECT_EQ(e.back(), "A:exit");
}

}  // namespace
}  // namespace tl
