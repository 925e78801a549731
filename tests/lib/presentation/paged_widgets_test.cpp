// Paged scrolling, gauges, the colour-tint companions of buttons and the small UI helpers.
#include <gtest/gtest.h>

#include <vector>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/input/InputInjector.h"
#include "platform/render/Screen.h"
#include "platform/ui/UI.h"
#include "platform/ui/UITestInput.h"
#include "presentation/GaugeImage.h"
#include "presentation/GaugeX.h"
#include "presentation/ImageScroller.h"
#include "presentation/PageScrollView.h"
#include "presentation/ScrollNormalizedPositionInitializer.h"
#include "presentation/ScrollViewWrap.h"
#include "presentation/SiblingIndexLastSetter.h"
#include "presentation/SyncButtonColor.h"
#include "presentation/SyncButtonPressedColor.h"

namespace tl::test {
namespace {

// The fixture builds pagers on a canvas the size of the screen and drives them with an injected
// pointer. The member content points to the content of the pager made last, which is what X()
// reads, and events collects the page numbers that were raised.
class PagedWidgetsTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Screen::Reset();
    Screen::SetResolution(540, 960);
    canvas = UI::CreateCanvas("Canvas", {540, 960});  // one canvas unit per pixel
    backend.Step();
  }
  void TearDown() override {
    Screen::Reset();
    EngineFixture::TearDown();
  }

  // A view of `pages` pages of 500 x 300 at the screen's centre; `grid` false leaves the content
  // without a grid layout.
  Ref<PageScrollView> MakePager(int pages, bool grid = true, bool buttons = false) {
    Ref<RectTransform> view = UI::CreateRect("Pager", canvas->transform());
    view->sizeDelta = {500, 300};
    // The image gives the pointer something to hit, so that drags reach the view.
    view->gameObject()->AddComponent<Image>();
    view->gameObject()->SetActive(false);  // fields first, then creation
    Ref<PageScrollView> pager = view->gameObject()->AddComponent<PageScrollView>();
    pager->vertical = false;
    // Unrestricted movement keeps the scroll rect from pulling the content back at the ends, so
    // what happens there is the pager's own doing.
    pager->movementType = ScrollRect::MovementType::Unrestricted;
    content = UI::CreateRect("Content", view->transform());
    // With anchor and pivot at the left edge, page n stands at x = -500 n.
    content->anchorMin = content->anchorMax = {0, 0.5f};
    content->pivot = {0, 0.5f};
    content->sizeDelta = {500.0f * pages, 300};
    if (grid) {
      auto layout = content->gameObject()->AddComponent<GridLayoutGroup>();
      // A cell of 480 and a gap of 20 make a page width of 500, the same as the view's.
      layout->cellSize = {480, 300};
      layout->spacing = {20, 0};
      layout->constraint = GridLayoutGroup::Constraint::FixedRowCount;
      layout->constraintCount = 1;
    }
    for (int i = 0; i < pages; ++i) UI::Create<Image>("Page", content->transform());
    pager->content = content;
    if (buttons) {
      prev = UI::CreateButton("Prev", canvas->transform(), "<");
      next = UI::CreateButton("Next", canvas->transform(), ">");
      pager->prevButton = prev;
      pager->nextButton = next;
    }
    // The listener is added before activation, so an event raised while the pager starts up would
    // be recorded as well.
    pager->onPageChanged.AddListener([this](int p) { events.push_back(p); });
    view->gameObject()->SetActive(true);
    backend.Step();
    return pager;
  }

  // A drag on the view: down at the centre, `steps` moves of `step` pixels, and the release
  // `last` pixels further (the movement of the last frame).
  void Drag(float step, int steps, float last) {
    Vector2 p{270, 480};
    InputInjector::SetPointer(p, true);
    backend.Step();
    // These 12 pixels start the drag but do not move the content. Just the steps after them do.
    p.x += step > 0 ? 12.0f : -12.0f;  // past the drag threshold
    InputInjector::SetPointer(p, true);
    backend.Step();
    for (int i = 0; i < steps; ++i) {
      p.x += step;
      InputInjector::SetPointer(p, true);
      backend.Step();
    }
    // The last movement arrives together with the release. The pager sees it as the pointer's
    // speed, but the content does not follow it.
    p.x += last;
    InputInjector::SetPointer(p, false);
    backend.Step();
  }
  float X() const { return content->anchoredPosition.x; }

  Ref<Canvas> canvas;
  Ref<RectTransform> content;
  Ref<Button> prev, next;
  std::vector<int> events;
};

TEST_F(PagedWidgetsTest, DragEndsSnapToTheNearestPageWithTiesToEven) {
  // The quotient is rounded to the nearest page, halves to the even one: 1250 / 500 = 2.5 gives 2,
  // 1750 / 500 = 3.5 gives 4, and 1251 / 500 = 2.502 gives 3. A content pulled 200 to the right
  // gives -0.4, which is page 0.
  EXPECT_EQ(PageScrollView::SnapPage(-1250.0f, 500.0f), 2);
  EXPECT_EQ(PageScrollView::SnapPage(-1750.0f, 500.0f), 4);
  EXPECT_EQ(PageScrollView::SnapPage(-1251.0f, 500.0f), 3);
  EXPECT_EQ(PageScrollView::SnapPage(200.0f, 500.0f), 0);

  auto pager = MakePager(6);
  EXPECT_FLOAT_EQ(pager->pageWidth, 500.0f) << "cell width plus spacing";
  for (auto [x, page] : {std::pair{-1250.0f, 2}, std::pair{-1750.0f, 4}}) {
    content->anchoredPosition.x = x;
    // The event carries no movement, so this is not a flick and the nearest page decides.
    PointerEventData still;
    pager->OnEndDrag(still);
    // prevPageIndex takes the target as soon as the drag ends, while prevPageIndexLate follows
    // when the slide is complete.
    EXPECT_EQ(pager->prevPageIndex, page);
    backend.StepFrames(30);
    EXPECT_FLOAT_EQ(X(), -500.0f * page);
    EXPECT_EQ(pager->prevPageIndexLate, page);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), page);
  }
}

TEST_F(PagedWidgetsTest, AQuickShortFlickStepsOnePageAndASlowOneStays) {
  auto pager = MakePager(4);
  pager->ImmediateChangePage(1);
  EXPECT_TRUE(events.empty()) << "an immediate change raises no event";
  // At x = -502 the nearest page would still be 1. The 8 pixels of the last frame make it a flick,
  // which goes to page 2.
  Drag(-2.0f, 1, -8.0f);  // content moved 2 units; the last frame moved 8 px to the left
  backend.StepFrames(30);
  EXPECT_EQ(pager->prevPageIndexLate, 2);
  EXPECT_FLOAT_EQ(X(), -1000.0f);

  pager->ImmediateChangePage(1);
  // Four pixels in the last frame are too slow for a flick, so the content returns to the nearest
  // page.
  Drag(-2.0f, 1, -4.0f);
  backend.StepFrames(30);
  EXPECT_EQ(pager->prevPageIndexLate, 1);
  EXPECT_FLOAT_EQ(X(), -500.0f);

  // Six pixels are enough, so the limit lies between 4 and 6. From -498 the flick leads to page 0.
  Drag(2.0f, 1, 6.0f);  // to the right: one page back
  backend.StepFrames(30);
  EXPECT_EQ(pager->prevPageIndexLate, 0);
}

TEST_F(PagedWidgetsTest, AFlickPastTheLastPageSlidesBackLessThanAPage) {
  auto pager = MakePager(3);
  pager->ImmediateChangePage(2);
  Drag(-20.0f, 2, -8.0f);  // 40 units past the last page
  EXPECT_FLOAT_EQ(X(), -1040.0f);
  // The flick asks for a page after the last one, and the target is held at index 2.
  EXPECT_EQ(pager->prevPageIndex, 2);
  backend.Step();  // 0.2 × 40 / 500 = 0.016 s: over within the frame
  EXPECT_FLOAT_EQ(X(), -1000.0f);
  // The event is raised for a completed slide even though the page is the same as before.
  EXPECT_EQ(events, std::vector<int>{2});
}

TEST_F(PagedWidgetsTest, SlidesRunInRealTimeAndATouchCutsThemShort) {
  auto pager = MakePager(5);
  // Scaled time stands still from here on, so a slide that still moves must be running in real
  // time.
  Time::SetTimeScale(0.0f);
  backend.set_frameDelta(0.05);
  pager->ChangePage(2);  // two pages: 0.4 s of real time
  // Seven frames of 0.05 s make 0.35 s, short of the 0.4 s the slide needs. Two more make 0.45 s
  // and complete it.
  backend.StepFrames(7);
  EXPECT_TRUE(events.empty());
  float during = X();
  EXPECT_LT(during, 0.0f);
  EXPECT_GT(during, -1000.0f);
  backend.StepFrames(2);
  EXPECT_EQ(events, std::vector<int>{2});
  EXPECT_FLOAT_EQ(X(), -1000.0f);

  // Eased in: the first quarter of the time covers a sixteenth of the way.
  pager->ChangePage(4);
  backend.StepFrames(2);
  // Two frames are 0.1 s of 0.4 s. The square of that quarter is 1/16, so the content has moved
  // 62.5 of its 1000 units.
  EXPECT_NEAR(X(), -1000.0f - 1000.0f / 16.0f, 1.0f);
  // A pointer going down stops the slide where it is: no event, the late page stays.
  InputInjector::SetPointer({270, 480}, true);
  backend.Step();
  float held = X();
  // Twenty frames are a full second, far more than the rest of the slide would have taken.
  backend.StepFrames(20);
  EXPECT_EQ(X(), held);
  EXPECT_EQ(pager->prevPageIndex, 4);
  // The interrupted slide leaves the two indices apart: 4 is the page asked for, 2 the last one
  // reached. A later step by button counts from the late one.
  EXPECT_EQ(pager->prevPageIndexLate, 2);
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(PagedWidgetsTest, ButtonsStepFromTheLastCompletedSlideAndShowOnlyWhereTheyLead) {
  auto pager = MakePager(3, true, true);
  EXPECT_FALSE(prev->gameObject()->activeSelf()) << "no page before the first";
  EXPECT_TRUE(next->gameObject()->activeSelf());
  next->Press();
  backend.Step();
  // The step is counted from prevPageIndexLate, which is still 0, so the second click asks for
  // page 1 again and not for page 2.
  next->Press();  // during the slide: still from page 0
  backend.StepFrames(30);
  EXPECT_EQ(pager->prevPageIndexLate, 1);
  EXPECT_FLOAT_EQ(X(), -500.0f);
  EXPECT_TRUE(prev->gameObject()->activeSelf());
  next->Press();
  backend.StepFrames(30);
  EXPECT_EQ(pager->prevPageIndexLate, 2);
  EXPECT_FALSE(next->gameObject()->activeSelf()) << "no page after the last";
  prev->Press();
  backend.StepFrames(30);
  EXPECT_EQ(events, (std::vector<int>{1, 2, 1})) << "the doubled click made one slide";
  EXPECT_EQ(pager->prevPageIndexLate, 1);
  EXPECT_TRUE(next->gameObject()->activeSelf());
}

TEST_F(PagedWidgetsTest, NoPagesOrNoPageWidthNeverDividesByZero) {
  auto empty = MakePager(0);
  PointerEventData e;
  // A movement of 9 pixels would count as a flick, so the call gets past the speed test and has to
  // cope with having no pages.
  e.delta = {-9, 0};
  empty->OnEndDrag(e);
  // Index 3 does not exist in an empty pager, and the content stays at 0.
  empty->ImmediateChangePage(3);
  EXPECT_EQ(X(), 0.0f);

  auto flat = MakePager(3, /*grid=*/false);
  // The page width comes from the grid layout, so without one it is 0 and no page can be worked
  // out from the position. The content is left at -120 and no event is raised.
  EXPECT_EQ(flat->pageWidth, 0.0f);
  content->anchoredPosition.x = -120.0f;
  flat->OnEndDrag(e);
  backend.StepFrames(5);
  EXPECT_EQ(X(), -120.0f);
  EXPECT_TRUE(events.empty());
}

TEST_F(PagedWidgetsTest, GaugesClampWhatTheyShowButRememberTheFraction) {
  auto bar = UI::CreateRect("Bar", canvas->transform());
  bar->sizeDelta = {200, 20};
  bar->gameObject()->transformPtr()->set_localPosition({5, 6, 0});
  auto gx = GameObject::Create("GaugeX")->AddComponent<GaugeX>();
  gx->gauge = bar;
  // Initialize takes the bar's present width, 200, as the full size and then shows a quarter of
  // it, 50.
  gx->Initialize(0.25f);
  EXPECT_FLOAT_EQ(gx->GaugeSize(), 200.0f);
  EXPECT_FLOAT_EQ(bar->sizeDelta.x, 50.0f);
  gx->UpdateGauge(1.5f);
  EXPECT_FLOAT_EQ(bar->sizeDelta.x, 200.0f);
  // The width stops at the full 200, but the fraction is kept as it was given.
  EXPECT_FLOAT_EQ(gx->Percentage(), 1.5f);
  gx->UpdateGauge(-1.0f);
  EXPECT_FLOAT_EQ(bar->sizeDelta.x, 0.0f);
  // Resizing must leave the bar where it stands, which is why it was given an odd position above.
  EXPECT_EQ(bar->gameObject()->transformPtr()->localPosition(), Vector3(5, 6, 0));

  auto column = UI::CreateRect("Column", canvas->transform());
  column->sizeDelta = {20, 100};
  auto gy = GameObject::Create("GaugeY")->AddComponent<GaugeY>();
  gy->gauge = column;
  gy->Initialize(2.0f);
  EXPECT_FLOAT_EQ(column->sizeDelta.y, 100.0f);
  gy->UpdateGauge(-0.5f);
  // A fraction of 2 is held at the full 100, while -0.5 passes through and gives -50.
  EXPECT_FLOAT_EQ(column->sizeDelta.y, -50.0f) << "only the top is clamped";

  // Animated in smoothed time from the shown fraction; exactly the target at the end.
  gx->Initialize(0.0f);
  gx->GaugeAnimation(1.0f, 0.5f);
  // Fifteen frames land near the middle of the half second. The bounds are loose because smoothed
  // time need not match the frames exactly.
  backend.StepFrames(15);
  EXPECT_GT(gx->Percentage(), 0.3f);
  EXPECT_LT(gx->Percentage(), 0.7f);
  backend.StepFrames(20);
  EXPECT_FLOAT_EQ(gx->Percentage(), 1.0f);

  // An inactive gauge jumps.
  auto image = UI::Create<Image>("Fill", canvas->transform());
  auto gi = image->gameObject()->AddComponent<GaugeImage>();
  gi->gauge = image;
  image->gameObject()->SetActive(false);
  gi->GaugeAnimation(0.0f, 0.6f, 1.0f);
  // No frame has been stepped since the call, so the target of 0.6 was set directly.
  EXPECT_FLOAT_EQ(image->fillAmount, 0.6f);
  EXPECT_FLOAT_EQ(gi->Percentage(), 0.6f);
}

// This fixture adds a button with an icon and a label, together with both colour companions. Each
// test calls Build itself, because the button's starting state matters.
class ButtonCompanionsTest : public PagedWidgetsTest {
 protected:
  void Build(bool interactable) {
    button = UI::CreateButton("Buy", canvas->transform(), "Buy");
    button->GetComponent<RectTransform>()->sizeDelta = {200, 80};
    // The button is off while it is put together, so the companions find the final colours,
    // children and interactable flag when they are enabled.
    button->gameObject()->SetActive(false);
    button->interactable = interactable;
    button->colors.disabledColor = {0.5f, 0.5f, 0.5f, 0.5f};
    button->colors.pressedColor = {0.8f, 0.8f, 0.8f, 1.0f};
    // The tests step 12 frames after a change, which is longer than this fade.
    button->colors.fadeDuration = 0.1f;
    icon = UI::Create<Image>("Icon", button->transform());
    icon->color = {1, 0.5f, 0, 1};
    // The icon lies on top of the button and must not catch the pointer in its place.
    icon->raycastTarget = false;
    // The argument includes inactive objects, which is needed because the button is switched off
    // here.
    label = button->GetComponentInChildren<Text>(true);
    label->color = Color::black();
    sync = button->gameObject()->AddComponent<SyncButtonColor>();
    pressed = button->gameObject()->AddComponent<SyncButtonPressedColor>();
    button->gameObject()->SetActive(true);
    backend.Step();
  }
  Ref<Button> button;
  Ref<Image> icon;
  Ref<Text> label;
  Ref<SyncButtonColor> sync;
  Ref<SyncButtonPressedColor> pressed;
};

TEST_F(ButtonCompanionsTest, GraphicsGreyOutWithTheButtonAndComeBack) {
  Build(true);
  EXPECT_EQ(sync->graphicDefaultColorMap.size(), 2u) << "the icon and the label, not the button";
  EXPECT_EQ(icon->color, Color(1, 0.5f, 0, 1));
  button->interactable = false;
  backend.StepFrames(12);
  // The tint is multiplied into the graphic's own colour, alpha included: (1, 0.5, 0, 1) times 0.5
  // throughout gives (0.5, 0.25, 0, 0.5).
  EXPECT_EQ(icon->color, Color(0.5f, 0.25f, 0, 0.5f));
  // Black stays black under multiplication, so just the alpha shows the tint.
  EXPECT_EQ(label->color, Color(0, 0, 0, 0.5f));
  button->interactable = true;
  backend.Step();
  EXPECT_NE(icon->color, Color(1, 0.5f, 0, 1)) << "fades, not at once";
  backend.StepFrames(12);
  EXPECT_EQ(icon->color, Color(1, 0.5f, 0, 1));
}

TEST_F(ButtonCompanionsTest, ADisabledButtonStartsGreyAndOtherTransitionsAreLeftAlone) {
  Build(false);
  EXPECT_EQ(icon->color, Color(0.5f, 0.25f, 0, 0.5f)) << "at once, when enabled";

  auto plain = UI::CreateButton("Plain", canvas->transform(), "x");
  plain->gameObject()->SetActive(false);
  plain->transition = Selectable::Transition::None;
  plain->interactable = false;
  auto text = plain->GetComponentInChildren<Text>(true);
  text->color = Color::white();
  auto s = plain->gameObject()->AddComponent<SyncButtonColor>();
  plain->gameObject()->SetActive(true);
  backend.StepFrames(3);
  plain->interactable = true;
  backend.StepFrames(12);
  EXPECT_EQ(text->color, Color::white());
  // With a transition other than the colour tint, no default colours are recorded, so there is
  // nothing to fade from or to.
  EXPECT_TRUE(s->graphicDefaultColorMap.empty());
}

TEST_F(ButtonCompanionsTest, GraphicsDarkenWhilePressedAndFollowThePointerOutAndIn) {
  Build(true);
  Vector2 on = UITestInput::ScreenPoint(button);
  InputInjector::SetPointer(on, true);
  backend.StepFrames(12);
  EXPECT_TRUE(pressed->isPressed);
  // The pressed tint of 0.8 with full alpha turns 1 and 0.5 into 0.8 and 0.4.
  EXPECT_EQ(icon->color, Color(0.8f, 0.4f, 0, 1));
  InputInjector::SetPointer({5, 5}, true);  // leaves while held
  backend.StepFrames(12);
  // The darkening needs the pointer both held and over the button. Leaving restores the colour
  // without a release.
  EXPECT_EQ(icon->color, Color(1, 0.5f, 0, 1));
  InputInjector::SetPointer(on, true);  // back in
  backend.StepFrames(12);
  EXPECT_EQ(icon->color, Color(0.8f, 0.4f, 0, 1));
  InputInjector::SetPointer(on, false);
  backend.StepFrames(12);
  EXPECT_FALSE(pressed->isPressed);
  EXPECT_EQ(icon->color, Color(1, 0.5f, 0, 1));
  EXPECT_TRUE(pressed->fadeTasks.empty()) << "forgotten once the fade time has passed";
}

TEST_F(PagedWidgetsTest, SmallHelpersScrollTexturesSetPositionsAndOrder) {
  // Raw images scroll their texture rectangle in scaled or real time.
  auto raw = UI::Create<RawImage>("Back", canvas->transform());
  // The speeds are set while the object is off, so scrolling starts with them in place.
  raw->gameObject()->SetActive(false);
  auto scaled = raw->gameObject()->AddComponent<ImageScroller>();
  scaled->speedX = 0.5f;
  scaled->speedY = -0.25f;
  raw->gameObject()->SetActive(true);
  auto raw2 = UI::Create<RawImage>("Back2", canvas->transform());
  raw2->gameObject()->SetActive(false);
  auto unscaled = raw2->gameObject()->AddComponent<ImageScrollerUnscaled>();
  unscaled->speedX = 1.0f;
  raw2->gameObject()->SetActive(true);
  backend.set_frameDelta(0.25);
  backend.StepFrames(2);
  // Two frames of 0.25 s make half a second: 0.5 x 0.5 = 0.25 across and -0.25 x 0.5 = -0.125
  // down.
  EXPECT_FLOAT_EQ(raw->uvRect.x, 0.25f);
  EXPECT_FLOAT_EQ(raw->uvRect.y, -0.125f);
  Time::SetTimeScale(0.0f);
  backend.StepFrames(2);
  EXPECT_FLOAT_EQ(raw->uvRect.x, 0.25f);
  // The real-time scroller kept going through all four frames, a full second at speed 1.
  EXPECT_FLOAT_EQ(raw2->uvRect.x, 1.0f);
  Time::SetTimeScale(1.0f);

  // Stretched on a wide screen: the texture keeps its proportions.
  Screen::SetResolution(960, 540);
  auto raw3 = UI::Create<RawImage>("Wide", canvas->transform());
  raw3->gameObject()->SetActive(false);
  auto wide = raw3->gameObject()->AddComponent<ImageScroller>();
  wide->isStretchWidth = true;
  raw3->gameObject()->SetActive(true);
  // The screen's ratio of about 1.778 over 0.5625 gives about 3.16. No step is needed, as the
  // width is set on activation.
  EXPECT_NEAR(wide->rect.width, (960.0f / 540.0f) / 0.5625f, 1e-5f);
  Screen::SetResolution(540, 960);

  // The normalised position that shows the chosen page; one page leaves it alone.
  auto pager = MakePager(4);
  pager->gameObject()->SetActive(false);
  auto init = pager->gameObject()->AddComponent<ScrollNormalizedPositionInitializer>();
  init->initializeHorizontal = true;
  pager->gameObject()->SetActive(true);
  backend.Step();
  // Four pages leave three steps between first and last, so 2/3 shows the page with index 2.
  EXPECT_NEAR(pager->horizontalNormalizedPosition(), 2.0f / 3.0f, 1e-4f);
  // A single page leaves zero steps to divide by, so the position must stay untouched.
  auto single = MakePager(1);
  single->gameObject()->SetActive(false);
  single->gameObject()->AddComponent<ScrollNormalizedPositionInitializer>()->initializeVertical =
      true;
  single->gameObject()->SetActive(true);
  backend.Step();
  EXPECT_EQ(X(), 0.0f);

  // The last sibling is drawn in front.
  auto group = UI::CreateRect("Group", canvas->transform());
  auto a = UI::Create<Image>("A", group->transform());
  auto b = UI::Create<Image>("B", group->transform());
  a->gameObject()->AddComponent<SiblingIndexLastSetter>();
  backend.Step();
  // "A" was created first and stood at index 0 until the component moved it behind "B" in the
  // list.
  EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
  std::vector<UI::DrawItem> items = UI::CollectGraphics();
  int ia = -1, ib = -1;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    if (items[i].graphic == Ref<Graphic>(a)) ia = i;
    if (items[i].graphic == Ref<Graphic>(b)) ib = i;
  }
  // The graphics are collected in drawing order, so a higher index means drawn later and therefore
  // on top.
  EXPECT_GT(ia, ib);
}

TEST_F(PagedWidgetsTest, WrappedScrollViewTellsWhetherItIsDragged) {
  Ref<RectTransform> view = UI::CreateRect("List", canvas->transform());
  view->sizeDelta = {500, 300};
  view->gameObject()->AddComponent<Image>();
  auto wrap = view->gameObject()->AddComponent<ScrollViewWrap>();
  content = UI::CreateRect("Content", view->transform());
  content->sizeDelta = {1500, 300};
  wrap->content = content;
  backend.Step();
  Vector2 p{270, 480};
  InputInjector::SetPointer(p, true);
  backend.Step();
  // Holding the pointer down without moving it is not yet a drag.
  EXPECT_FALSE(wrap->IsScroll());
  // Thirty pixels are well past the drag threshold, and the flag must then hold until the release.
  InputInjector::SetPointer(p + Vector2{-30, 0}, true);
  backend.Step();
  EXPECT_TRUE(wrap->IsScroll());
  InputInjector::SetPointer(p + Vector2{-30, 0}, false);
  backend.Step();
  EXPECT_FALSE(wrap->IsScroll());
}

}  // namespace
}  // namespace tl::test
