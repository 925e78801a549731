/*
 * Drives the UI through a headless backend: tests build a canvas, inject pointer input, step
 * frames, and then look at screen rects, hit tests, draw lists and callbacks. Layout values are in
 * canvas units, while screen rects and pointer positions are in pixels with the origin at the
 * bottom left. At the fixture's resolution one pixel is two units, which is behind most of the
 * expected numbers. Pointer input takes effect when a frame is stepped, so checks on clicks and
 * drags come after the frames that deliver them. Engine and screen are global and are reset around
 * each test that uses the fixture.
 */
#include "platform/ui/UI.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/input/EventSystem.h"
#include "platform/input/Input.h"
#include "platform/input/InputInjector.h"
#include "platform/render/Screen.h"
#include "platform/ui/TextMesh.h"
#include "platform/ui/UITestInput.h"

namespace tl {
namespace {

// Compares with a tolerance, since the scale factor and the anchors go through float arithmetic.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.width, w, 1e-3f);
  EXPECT_NEAR(r.height, h, 1e-3f);
}

class UITest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Screen::Reset();
    Screen::SetResolution(540, 960);  // half the reference resolution: 2 units per pixel
    canvas = UI::CreateCanvas("Canvas");
  }
  void TearDown() override {
    Engine::Reset();
    Screen::Reset();
  }
  // Position and size are in canvas units relative to the parent. The counter is held as a raw
  // pointer and must outlive the button; with null, no listener is added. The button owns its own
  // subscription, so the listener goes away with it.
  Ref<Button> MakeButton(const Ref<Transform>& parent, Vector2 pos, Vector2 size, int* clicks) {
    Ref<Button> b = UI::CreateButton("Button", parent, "OK");
    Ref<RectTransform> rt = b->GetComponent<RectTransform>();
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    if (clicks) b->onClick.Subscribe(b, [clicks] { ++*clicks; });
    return b;
  }
  void Frames(int n) { backend.StepFrames(n); }

  // Captures messages for the whole test, so that a test can check at the end that no error was
  // logged.
  LogCapture log;
  HeadlessBackend backend;
  Ref<Canvas> canvas;
};

TEST_F(UITest, RectTransformsResolveAnchorsPivotSizeAndScaleToScreenRects) {
  Ref<Transform> root = canvas->transform();
  EXPECT_NEAR(canvas->scaleFactor(), 0.5f, 1e-6f);
  ExpectRect(canvas->pixelRect(), 0, 0, 540, 960);

  // Centred anchors: the pivot sits at the centre plus the anchored position.
  Ref<RectTransform> a = UI::CreateRect("a", root);
  // 200 × 100 units are 100 × 50 px. The centre moves from (270, 480) by (50, -25) px to (320,
  // 455), which puts the lower left corner at (270, 430).
  a->sizeDelta = {200, 100};
  a->anchoredPosition = {100, -50};
  ExpectRect(a->screenRect(), 270, 430, 100, 50);

  // Top-left corner anchor with a top-left pivot.
  Ref<RectTransform> b = UI::CreateRect("b", root);
  // The offset of (20, -40) units puts the top left corner at (10, 940) px; the rect is 100 px
  // high, so its bottom lies at 840.
  b->anchorMin = b->anchorMax = {0, 1};
  b->pivot = {0, 1};
  b->sizeDelta = {300, 200};
  b->anchoredPosition = {20, -40};
  ExpectRect(b->screenRect(), 10, 960 - 20 - 100, 150, 100);

  // Stretched with margins, and a child stretched inside it.
  Ref<RectTransform> c = UI::CreateRect("c", root);
  // The anchors span the lower half of the canvas, 540 × 480 px. The margins take 20 px from each
  // side and 10 px from top and bottom, leaving 500 × 460.
  c->anchorMin = {0, 0};
  c->anchorMax = {1, 0.5f};
  c->set_offsetMin({40, 20});
  c->set_offsetMax({-40, -20});
  ExpectRect(c->screenRect(), 20, 10, 500, 480 - 20);
  EXPECT_EQ(c->offsetMin(), Vector2(40, 20));
  EXPECT_EQ(c->offsetMax(), Vector2(-40, -20));
  // Anchored to the right half of c with no extra size: x starts at 20 + 250 and the width is 250
  // px.
  Ref<RectTransform> cc = UI::CreateRect("cc", c->transform());
  cc->anchorMin = {0.5f, 0};
  cc->anchorMax = {1, 1};
  cc->sizeDelta = {0, 0};
  ExpectRect(cc->screenRect(), 270, 10, 250, 460);

  // A scaled parent scales its children around its pivot.
  a->transform()->set_localScale({2, 2, 1});
  // The pivot stays at (320, 455) while the size doubles to 200 × 100 px, so the corner moves to
  // (220, 405).
  ExpectRect(a->screenRect(), 220, 405, 200, 100);
  Ref<RectTransform> ac = UI::CreateRect("ac", a->transform());
  ac->sizeDelta = {20, 20};
  ac->anchoredPosition = {50, 0};
  // Pivot of `a` at screen (320, 455); the child sits 50 units (25 px, doubled) to the right.
  ExpectRect(ac->screenRect(), 320 + 50 - 10, 455 - 10, 20, 20);
  // Converting to the screen and back must return the same point, through the doubled scale of the
  // parent as well.
  Vector2 local = ac->ScreenToLocal(ac->LocalToScreen({3, -4}));
  EXPECT_NEAR(local.x, 3, 1e-3f);
  EXPECT_NEAR(local.y, -4, 1e-3f);
}

// Checks the scale factor as a plain calculation on a scaler that is attached to nothing, so no
// frame is needed.
TEST_F(UITest, CanvasScalerFollowsTheMatchModes) {
  struct Row {
    CanvasScaler::ScreenMatchMode mode;
    float match, w, h, expected;
  };
  using M = CanvasScaler::ScreenMatchMode;
  // At 2160 × 960 the width asks for 2160/1080 = 2 and the height for 960/1920 = 0.5. Expand takes
  // the smaller, so everything fits, and Shrink the larger. The half-way match gives 1, where a
  // plain average would give 1.25.
  for (Row r : {Row{M::MatchWidthOrHeight, 0, 540, 960, 0.5f},
                Row{M::MatchWidthOrHeight, 1, 1080, 960, 0.5f},
                // Half way on a log scale between 2 (width) and 0.5 (height): 1.
                Row{M::MatchWidthOrHeight, 0.5f, 2160, 960, 1.0f},
                Row{M::Expand, 0, 2160, 960, 0.5f}, Row{M::Shrink, 0, 2160, 960, 2.0f}}) {
    CanvasScaler s;
    s.screenMatchMode = r.mode;
    s.matchWidthOrHeight = r.match;
    EXPECT_NEAR(s.ComputeScaleFactor(r.w, r.h, 320), r.expected, 1e-5f)
        << static_cast<int>(r.mode) << " " << r.match;
  }
  CanvasScaler broken;
  // A zero reference size would mean a division by zero, so the result must fall back to 1.
  broken.referenceResolution = {0, 0};
  EXPECT_EQ(broken.ComputeScaleFactor(540, 960, 320), 1.0f);
  broken.uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
  broken.scaleFactor = -3;
  EXPECT_EQ(broken.ComputeScaleFactor(540, 960, 320), 1.0f) << "a bad scale falls back to 1";
}

TEST_F(UITest, ButtonClicksThroughTheInjectorAndTintsWhilePressed) {
  int clicks = 0;
  Ref<Button> button = MakeButton(canvas->transform(), {0, 0}, {400, 200}, &clicks);
  Frames(1);
  EXPECT_TRUE(UITestInput::IsClickable(button));
  Vector2 p = UITestInput::ScreenPoint(button);
  // An unmoved, centred button has its screen point at the middle of the 540 × 960 screen.
  EXPECT_EQ(p, Vector2(270, 480));

  // Press and release are sent in separate frames, so the state in between can be checked.
  InputInjector::SetPointer(p, true);
  Frames(1);
  EXPECT_EQ(clicks, 0) << "a press alone is no click";
  EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
  Frames(10);  // past the fade
  // The tint is faded in over several frames, which is why colours are compared after ten frames
  // and not directly after the event.
  Ref<Graphic> g = button->targetGraphic;
  EXPECT_EQ(g->tintColor(), button->colors.pressedColor);
  InputInjector::SetPointer(p, false);
  Frames(1);
  EXPECT_EQ(clicks, 1);
  Frames(10);
  EXPECT_EQ(g->tintColor(), button->colors.normalColor) << "released: the pointer has gone";

  // Returns the point it pressed. The two frames afterwards let both the press and the release
  // arrive.
  EXPECT_EQ(UITestInput::ClickButton(button), p);
  Frames(2);
  EXPECT_EQ(clicks, 2);

  // Set directly on the field; the following frames must pick up the change and fade to the
  // disabled colour.
  button->interactable = false;
  Frames(10);
  EXPECT_EQ(g->tintColor(), button->colors.disabledColor);
  EXPECT_FALSE(UITestInput::IsClickable(button));
  UITestInput::ClickButton(button);
  Frames(2);
  EXPECT_EQ(clicks, 2) << "a disabled button does not click";
}

// The button covers 50 × 50 px around the centre, so (5, 5) is well outside. The pointer moves
// there while still held, which separates the object pressed from the place of release.
TEST_F(UITest, ReleaseAwayFromTheButtonIsNoClick) {
  int clicks = 0;
  Ref<Button> button = MakeButton(canvas->transform(), {0, 0}, {100, 100}, &clicks);
  Frames(1);
  Vector2 p = UITestInput::ScreenPoint(button);
  InputInjector::SetPointer(p, true);
  Frames(1);
  InputInjector::SetPointer({5, 5}, true);
  Frames(1);
  InputInjector::SetPointer({5, 5}, false);
  Frames(1);
  EXPECT_EQ(clicks, 0);
}

TEST_F(UITest, SubscriptionEndsWhenItsOwnerIsDestroyed) {
  int clicks = 0;
  Ref<Button> button = MakeButton(canvas->transform(), {0, 0}, {100, 100}, &clicks);
  Ref<GameObject> owner = GameObject::Create("owner");
  int ownerCalls = 0;
  // The owner is an object unrelated to the button, so the subscription must end while the button
  // itself lives on.
  button->onClick.Subscribe(owner, [&] { ++ownerCalls; });
  Subscription disposed = button->onClick.AddListener([&] { ADD_FAILURE() << "disposed"; });
  // Cancelled before any click; the listener would report a failure if it still ran.
  disposed.Dispose();
  EXPECT_FALSE(disposed.IsActive());
  Frames(1);
  UITestInput::ClickButton(button);
  Frames(2);
  EXPECT_EQ(ownerCalls, 1);

  Object::Destroy(owner);
  // Destroy takes effect within the frame, so one is stepped before the reference is expected to
  // compare equal to null.
  Frames(1);
  ASSERT_TRUE(owner == nullptr);
  UITestInput::ClickButton(button);
  Frames(2);
  EXPECT_EQ(ownerCalls, 1) << "the owner is gone";
  EXPECT_EQ(clicks, 2) << "other subscriptions keep working";
  // What is left is the counter from MakeButton; the entries of the destroyed owner and of the
  // disposed subscription are gone.
  EXPECT_EQ(button->onClick.listenerCount(), 1u);
  // A destroyed owner could never end the subscription, so it is refused up front.
  EXPECT_THROW(button->onClick.Subscribe(owner, [] {}), std::invalid_argument);

  // A listener that destroys the button ends the click without touching freed memory.
  Ref<Button> other = MakeButton(canvas->transform(), {0, 300}, {100, 100}, nullptr);
  // Destroys the button at once, in the middle of its own click event, which is the hardest moment
  // for the code that is still dispatching it.
  other->onClick.Subscribe(other, [other] { Object::DestroyImmediate(other->gameObject()); });
  Frames(1);
  UITestInput::ClickButton(other);
  Frames(2);
  EXPECT_TRUE(other == nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(UITest, InactivePanelsAndCanvasesAreNotHitNorClicked) {
  Ref<RectTransform> panel = UI::CreateRect("Panel", canvas->transform());
  panel->StretchToParent();
  int clicks = 0;
  Ref<Button> button = MakeButton(panel->transform(), {0, 0}, {200, 200}, &clicks);
  Frames(1);
  // Taken while the button is visible, so that the later hit tests aim at a place where it really
  // was.
  Vector2 p = UITestInput::ScreenPoint(button);

  panel->gameObject()->SetActive(false);
  // Checked without stepping a frame: deactivation must count for hit tests immediately.
  EXPECT_FALSE(UI::HitTest(p));
  EXPECT_FALSE(UITestInput::IsClickable(button));
  UITestInput::ClickButton(button);
  Frames(2);
  EXPECT_EQ(clicks, 0);

  panel->gameObject()->SetActive(true);
  // Switches off the canvas component while its object stays active, a different way of hiding the
  // same button.
  canvas->set_enabled(false);
  EXPECT_FALSE(UI::HitTest(p));
  UITestInput::ClickButton(button);
  Frames(2);
  EXPECT_EQ(clicks, 0);

  canvas->set_enabled(true);
  UITestInput::ClickButton(button);
  Frames(2);
  // Exactly one: the two clicks sent while the button was hidden were not kept for later.
  EXPECT_EQ(clicks, 1);
}

TEST_F(UITest, HitTestFindsTheTopmostRaycastTarget) {
  Ref<Image> back = UI::Create<Image>("back", canvas->transform());
  back->rectTransform()->sizeDelta = {400, 400};
  Ref<Image> front = UI::Create<Image>("front", canvas->transform());
  front->rectTransform()->sizeDelta = {200, 200};
  Vector2 centre{270, 480};
  EXPECT_TRUE(UI::HitTest(centre) == front) << "the later sibling is drawn on top";
  // The front image spans x 220 to 320 px and the back one 170 to 370, so 345 hits the back image
  // alone.
  EXPECT_TRUE(UI::HitTest({270 + 75, 480}) == back) << "outside the front image";
  // Bare canvas is no target, so the result is empty.
  EXPECT_FALSE(UI::HitTest({10, 10}));

  front->raycastTarget = false;
  EXPECT_TRUE(UI::HitTest(centre) == back) << "non-targets let the press through";
  front->raycastTarget = true;
  front->set_enabled(false);
  EXPECT_TRUE(UI::HitTest(centre) == back);
  front->set_enabled(true);

  // A canvas with a higher sorting order covers the first one, even when created earlier.
  Ref<Canvas> top = UI::CreateCanvas("Top", {1080, 1920}, 0, 5);
  Ref<Image> overlay = UI::Create<Image>("overlay", top->transform());
  overlay->rectTransform()->sizeDelta = {50, 50};
  // Lowered below the first canvas, the overlay must lose the hit although it lies over the same
  // point; raising it again turns the result round.
  top->sortingOrder = -1;
  EXPECT_TRUE(UI::HitTest(centre) == front);
  top->sortingOrder = 5;
  EXPECT_TRUE(UI::HitTest(centre) == overlay);

  // Painting goes from first to last, so the topmost graphic comes at the end, in agreement with
  // the hit test.
  std::vector<UI::DrawItem> items = UI::CollectGraphics();
  ASSERT_GE(items.size(), 3u);
  EXPECT_TRUE(items.back().graphic == overlay) << "draw list runs back to front";
}

TEST_F(UITest, DrawListOrdersCanvasesSkipsHiddenPartsAndClipsToLiveScrollViews) {
  Ref<Transform> root = canvas->transform();
  Ref<Image> a = UI::Create<Image>("a", root);
  // A live scroll rect clips what lies under its viewport, not the viewport's siblings.
  Ref<RectTransform> view = UI::CreateRect("view", root);
  view->sizeDelta = {400, 400};
  Ref<ScrollRect> scroll = view->gameObject()->AddComponent<ScrollRect>();
  Ref<RectTransform> port = UI::CreateRect("port", view->transform());
  port->sizeDelta = {200, 100};
  // Moves the clip from the scroll rect's own area to the smaller port, which is why "sibling",
  // outside port, stays unclipped.
  scroll->viewport = port;
  Ref<Image> sibling = UI::Create<Image>("sibling", view->transform());
  Ref<Image> inside = UI::Create<Image>("inside", port->transform());
  // A switched-off scroll rect clips nothing.
  Ref<RectTransform> still = UI::CreateRect("still", root);
  still->sizeDelta = {100, 100};
  still->gameObject()->AddComponent<ScrollRect>()->set_enabled(false);
  Ref<Image> free = UI::Create<Image>("free", still->transform());
  // Hidden: an inactive object, a disabled graphic, the tree under a disabled nested canvas.
  UI::Create<Image>("inactive", root)->gameObject()->SetActive(false);
  UI::Create<Image>("disabled", root)->set_enabled(false);
  // The nested object stays active and just its canvas component is off; that must be enough to
  // hide the image below it.
  Ref<RectTransform> nested = UI::CreateRect("nested", root);
  nested->gameObject()->AddComponent<Canvas>()->set_enabled(false);
  UI::Create<Image>("muted", nested->transform());
  // Created later with a lower sorting order: drawn first.
  Ref<Canvas> low = UI::CreateCanvas("Low", {1080, 1920}, 0, -3);
  Ref<Image> under = UI::Create<Image>("under", low->transform());

  std::vector<UI::DrawItem> items = UI::CollectGraphics();
  std::vector<std::string> names;
  for (const UI::DrawItem& item : items) names.push_back(item.graphic->gameObject()->name());
  // Within a canvas the order is depth first: port comes before "sibling", so its child "inside"
  // does too. The four hidden images do not appear.
  EXPECT_EQ(names, (std::vector<std::string>{"under", "a", "inside", "sibling", "free"}));
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].canvasSortingOrder, -3);
  EXPECT_EQ(items[1].canvasSortingOrder, 0);
  // An item without a clipping ancestor carries the whole screen as its clip rect; index 2 is
  // "inside", the clipped one.
  for (std::size_t i : {0u, 1u, 3u, 4u}) ExpectRect(items[i].clipRect, 0, 0, 540, 960);
  // The viewport: 100 x 50 px at the centre of the 540 x 960 screen.
  ExpectRect(items[2].clipRect, 220, 455, 100, 50);
}

TEST_F(UITest, DrawListFindsCopiedLateAndDestroyedCanvasesInSceneOrder) {
  UI::Create<Image>("first", canvas->transform());
  // An object made before the next canvas that becomes a canvas after it: the scene's order
  // (objects, then components) counts, not the order the canvases were made in.
  Ref<RectTransform> early = UI::CreateRect("early", nullptr);
  Ref<Canvas> second = UI::CreateCanvas("Second");
  Ref<RectTransform> view = UI::CreateRect("view", second->transform());
  view->sizeDelta = {400, 400};
  view->gameObject()->AddComponent<ScrollRect>();
  UI::Create<Image>("inside", view->transform());
  // The component is added after Second exists, but its object is older, so "late" must be drawn
  // before the contents of Second.
  early->gameObject()->AddComponent<Canvas>();
  UI::Create<Image>("late", early->transform());
  // A copy brings its canvas and its clipping scroll rect along.
  Ref<GameObject> copy = Object::Instantiate(second->gameObject());

  // Reports names in draw order and marks items whose clip rect is narrower than the screen. The
  // view is 400 units, or 200 px, wide, so its contents are marked.
  auto drawn = [] {
    std::vector<std::string> out;
    for (const UI::DrawItem& item : UI::CollectGraphics()) {
      const bool clipped = item.clipRect.width < 540.0f;
      out.push_back(item.graphic->gameObject()->name() + (clipped ? "/clipped" : ""));
    }
    return out;
  };
  EXPECT_EQ(drawn(), (std::vector<std::string>{"first", "late", "inside/clipped", "inside/clipped"}));
  // Destroying the original must not take the copy along. The copy is hidden for now and comes
  // back below without a frame in between.
  Object::Destroy(second->gameObject());
  copy->SetActive(false);
  Frames(1);
  EXPECT_EQ(drawn(), (std::vector<std::string>{"first", "late"}));
  copy->SetActive(true);
  EXPECT_EQ(drawn(), (std::vector<std::string>{"first", "late", "inside/clipped"}));
}

// Canvases drawn by a camera form a layer of their own below all overlays, and sorting order
// counts inside a layer. Without a usable camera the canvas joins the overlays, where its order of
// 50 puts it on top.
TEST_F(UITest, CameraCanvasesLieUnderTheOverlaysAndFallBackToOverlaysWithoutACamera) {
  Ref<Image> front = UI::Create<Image>("front", canvas->transform());
  front->rectTransform()->sizeDelta = {100, 100};
  Ref<GameObject> camGo = GameObject::Create("Cam");
  Ref<Camera> cam = camGo->AddComponent<Camera>();
  // Highest sorting order of all, yet drawn by the camera: under every overlay.
  Ref<Canvas> back = UI::CreateCanvas("Back", {1080, 1920}, 0, 50);
  back->renderMode = RenderMode::ScreenSpaceCamera;
  back->worldCamera = cam;
  Ref<Image> backdrop = UI::Create<Image>("backdrop", back->transform());
  backdrop->rectTransform()->StretchToParent();
  Ref<RectTransform> nested = UI::CreateRect("nested", back->transform());
  // Gets neither a render mode nor a camera of its own; both must come from the root canvas above
  // it.
  Ref<Canvas> inner = nested->gameObject()->AddComponent<Canvas>();
  Ref<Image> deep = UI::Create<Image>("deep", nested->transform());

  auto order = [] {
    std::vector<std::string> out;
    for (const UI::DrawItem& item : UI::CollectGraphics())
      out.push_back(item.graphic->gameObject()->name() + (item.camera ? "@cam" : ""));
    return out;
  };
  EXPECT_EQ(order(), (std::vector<std::string>{"backdrop@cam", "deep@cam", "front"}));
  EXPECT_EQ(inner->drawingCamera(), cam.Get()) << "a nested canvas goes with its root";
  // The front image covers 50 × 50 px around the centre, so the centre hits it and the corner
  // reaches the backdrop.
  const Vector2 centre(270, 480), corner(20, 20);
  EXPECT_TRUE(UI::HitTest(centre) == front);
  EXPECT_TRUE(UI::HitTest(corner) == backdrop) << "hit where nothing covers it";

  // A camera that is off, or none: the canvas is an overlay again, on top by its sorting order.
  camGo->SetActive(false);
  EXPECT_EQ(order(), (std::vector<std::string>{"front", "backdrop", "deep"}));
  // As an overlay the canvas now covers "front", and "deep" is drawn after the backdrop in it.
  EXPECT_TRUE(UI::HitTest(centre) == deep);
  camGo->SetActive(true);
  back->worldCamera = Ref<Camera>();
  EXPECT_EQ(back->drawingCamera(), nullptr);
  back->renderMode = RenderMode::ScreenSpaceOverlay;
  // The camera is set again on purpose, to show that the mode decides and not the presence of a
  // camera.
  back->worldCamera = cam;
  EXPECT_EQ(back->drawingCamera(), nullptr) << "only the camera mode is drawn by a camera";
}

TEST_F(UITest, ToggleFlipsAndSliderFollowsThePointer) {
  Ref<Image> box = UI::Create<Image>("Toggle", canvas->transform());
  // 400 units up is 200 px, which keeps the toggle clear of the slider at the centre of the
  // screen.
  box->rectTransform()->anchoredPosition = {0, 400};
  Ref<Toggle> toggle = box->gameObject()->AddComponent<Toggle>();
  Ref<Image> check = UI::Create<Image>("Check", box->transform());
  // Otherwise the check mark, drawn over the box, could take the press meant for the toggle.
  check->raycastTarget = false;
  toggle->graphic = check;
  std::vector<bool> changes;
  toggle->onValueChanged.Subscribe(toggle, [&](bool on) { changes.push_back(on); });

  Ref<Image> track = UI::Create<Image>("Slider", canvas->transform());
  track->rectTransform()->sizeDelta = {800, 60};  // 400 px wide, from x = 70
  Ref<Slider> slider = track->gameObject()->AddComponent<Slider>();
  slider->minValue = 0;
  slider->maxValue = 100;
  slider->wholeNumbers = true;
  Ref<RectTransform> fill = UI::CreateRect("Fill", track->transform());
  slider->fillRect = fill;
  std::vector<float> values;
  slider->onValueChanged.Subscribe(slider, [&](float v) { values.push_back(v); });
  Frames(1);

  UITestInput::Click(UITestInput::ScreenPoint(toggle));
  Frames(2);
  // The toggle starts switched on, so the first click turns it off and hides its check mark.
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(check->enabled());
  UITestInput::Click(UITestInput::ScreenPoint(toggle));
  Frames(2);
  EXPECT_TRUE(toggle->isOn());
  toggle->SetIsOnWithoutNotify(false);
  // Two entries for two clicks; the silent change just above must not add a third.
  EXPECT_EQ(changes, (std::vector<bool>{false, true}));

  // The track runs from x = 70 to 470, so 370 is (370 - 70) / 400 = 0.75 of the range. The press
  // alone sets the value, without any dragging.
  InputInjector::SetPointer({70 + 300, 480}, true);  // three quarters along
  Frames(1);
  EXPECT_EQ(slider->value(), 75.0f);
  EXPECT_NEAR(fill->anchorMax.x, 0.75f, 1e-6f);
  // 471.5 is just beyond the end of the track; the slider keeps following the held pointer and
  // stops at its maximum.
  InputInjector::SetPointer({70 + 401.5f, 480}, true);  // dragged past the end
  Frames(1);
  EXPECT_EQ(slider->value(), 100.0f);
  InputInjector::SetPointer({70 + 401.5f, 480}, false);
  Frames(1);
  // One event per changed value: the release at the same place reports nothing.
  EXPECT_EQ(values, (std::vector<float>{75, 100}));
  // Nothing sets the value here; reading it must already respect the new maximum.
  slider->maxValue = 50;
  EXPECT_EQ(slider->value(), 50.0f) << "the value stays inside a narrowed range";
  // NaN passes ordinary comparisons unnoticed, so a plain clamp could keep it; the value must end
  // at 0, here also the minimum.
  slider->set_value(std::nanf(""));
  EXPECT_EQ(slider->value(), 0.0f);
}

TEST_F(UITest, GridInScrollRectLaysOutScrollsClipsAndTakesDragsFromButtons) {
  // Viewport 400 x 400 units (200 px) at the centre; content grows downwards from its top.
  Ref<RectTransform> view = UI::CreateRect("Scroll", canvas->transform());
  view->sizeDelta = {400, 400};
  Ref<ScrollRect> scroll = view->gameObject()->AddComponent<ScrollRect>();
  scroll->horizontal = false;
  scroll->movementType = ScrollRect::MovementType::Clamped;
  Ref<Image> viewBack = view->gameObject()->AddComponent<Image>();
  Ref<RectTransform> content = UI::CreateRect("Content", view->transform());
  // Stretched to the view's width and fixed to its top edge with a top pivot, so a larger height
  // extends the content downwards.
  content->anchorMin = {0, 1};
  content->anchorMax = {1, 1};
  content->pivot = {0.5f, 1};
  Ref<GridLayoutGroup> grid = content->gameObject()->AddComponent<GridLayoutGroup>();
  grid->cellSize = {100, 100};
  grid->spacing = {20, 20};
  grid->padding = RectOffset{10, 10, 10, 10};
  grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid->constraintCount = 3;
  scroll->content = content;
  std::vector<Ref<Button>> cells;
  int clicks = 0;
  // Created without a size or position; the grid assigns both. Twelve cells in three columns make
  // four rows.
  for (int i = 0; i < 12; ++i) cells.push_back(MakeButton(content->transform(), {}, {}, &clicks));
  // The height comes from the grid: 10 + 4 × 100 + 3 × 20 + 10 = 480 units. The width of 0 adds
  // nothing to the stretched anchors, so it stays at the view's 400.
  content->sizeDelta = {0, grid->preferredSize().y};
  EXPECT_EQ(grid->preferredSize(), Vector2(10 + 3 * 100 + 2 * 20 + 10, 10 + 4 * 100 + 3 * 20 + 10));
  EXPECT_EQ(grid->columns(), 3);
  EXPECT_EQ(grid->rows(), 4);
  Frames(1);
  // Brings the cell positions up to date before their rects are read.
  UI::UpdateLayout();

  // View: x 170 … 370, y 380 … 580 (px). Cell 4 (row 1, column 1) starts 130 units from the
  // content's left and top edges.
  ExpectRect(cells[0]->GetComponent<RectTransform>()->screenRect(), 170 + 5, 580 - 5 - 50, 50, 50);
  // Its offset is 10 + 100 + 20 = 130 units, or 65 px, from the left and from the top.
  ExpectRect(cells[4]->GetComponent<RectTransform>()->screenRect(), 170 + 65, 580 - 65 - 50, 50,
             50);
  // The last row lies below the view: clipped away from the hit test.
  Vector2 lastRow = cells[10]->GetComponent<RectTransform>()->screenRect().center();
  // Cell 10 is in row 3, which starts 370 units or 185 px below the top. Its centre is at 580 -
  // 185 - 25 = 370, below the view's edge at 380.
  EXPECT_LT(lastRow.y, 380);
  EXPECT_FALSE(UI::HitTest(lastRow) == cells[10]->targetGraphic);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-5f) << "at the top";

  // A drag that starts on a cell scrolls the content and clicks nothing.
  Vector2 start = UITestInput::ScreenPoint(cells[4]);
  // The pointer moves 10 px per frame, so the press begins as one on the button and turns into a
  // drag on the way, which must cancel the click.
  InputInjector::SetPointer(start, true);
  Frames(1);
  for (int dy = 10; dy <= 100; dy += 10) {
    InputInjector::SetPointer(start + Vector2(0, static_cast<float>(dy)), true);
    Frames(1);
  }
  InputInjector::SetPointer(start + Vector2(0, 100), false);
  Frames(1);
  EXPECT_EQ(clicks, 0);
  // 80 units (40 px) of content are hidden: the drag of 100 px is clamped at the bottom.
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-4f);
  Vector2 lastNow = cells[10]->GetComponent<RectTransform>()->screenRect().center();
  // Scrolled by 40 px, the centre of cell 10 is now at 410 and the whole cell lies inside the
  // view, so it can be clicked.
  EXPECT_GT(lastNow.y, 380);
  EXPECT_TRUE(UITestInput::IsClickable(cells[10]));
  UITestInput::ClickButton(cells[10]);
  Frames(2);
  // This click is the first to count, so the scroll rect gives presses back to the buttons once
  // the drag is over.
  EXPECT_EQ(clicks, 1);

  scroll->set_verticalNormalizedPosition(1.0f);
  // At position 1 the top of the content meets the top of the view again, at 580 px.
  EXPECT_NEAR(content->screenRect().yMax(), 580, 1e-3f);
  (void)viewBack;
}

TEST_F(UITest, TextMeshLineHeightFollowsSizeAndDefaultFont) {
  Ref<GameObject> go = GameObject::Create("Label");
  Ref<TextMesh> label = go->AddComponent<TextMesh>();
  label->text = "Lv 3";
  label->characterSize = 0.5f;
  // Line height is character size times font size divided by 10, with 13 as the default size: 0.5
  // × 13 / 10 = 0.65. With size 40 it is 0.5 × 40 / 10 = 2.
  EXPECT_NEAR(label->lineHeight(), 0.5f * 13 / 10, 1e-6f) << "font size 0 uses the default";
  label->fontSize = 40;
  EXPECT_NEAR(label->lineHeight(), 2.0f, 1e-6f);
}

}  // namespace
}  // namespace tl
