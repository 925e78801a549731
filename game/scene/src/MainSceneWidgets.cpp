/*
 * Builds main-scene interface objects in code: a progress bar, a paged help panel and a scrolling
 * two-tone background. Small helpers create rects, images, texts and buttons in one shared style,
 * and the larger builders assemble them and hand the results to the components that drive them.
 * Two builders keep an object switched off while a component on it is being filled in, so the
 * order of statements there matters. Build adds the bar and the help panel to an existing canvas
 * and attaches press and colour components to the buttons of the start and result panels.
 * BuildBackdrop makes a canvas of its own.
 */
#include "scene/MainSceneWidgets.h"

#include <string>

#include "platform/core/GameObject.h"
#include "platform/ui/UI.h"
#include "platform/texture/Texture2D.h"
#include "presentation/GaugeX.h"
#include "presentation/ImageScroller.h"
#include "presentation/PageScrollView.h"
#include "presentation/SyncButtonColor.h"
#include "presentation/SyncButtonPressedColor.h"
#include "presentation/TextWithCaptionSpeed.h"
#include "scene/BuyButtonState.h"
#include "scene/HowToPlayPanel.h"
#include "scene/RunProgress.h"

namespace tl {

namespace {

const Color kInk(0.18f, 0.16f, 0.22f, 1.0f);
const Color kOrange(1.0f, 0.62f, 0.1f, 1.0f);
const Color kGreen(0.25f, 0.78f, 0.35f, 1.0f);

// Both anchors sit on the same point, so the rect does not stretch with its parent: size is its
// real size and pos its offset from that point. An anchor of {0.5, 1} with pos {0, -90} therefore
// hangs 90 units below the parent's top edge.
Ref<RectTransform> Rect(const std::string& name, const Ref<Transform>& parent, Vector2 anchor,
                        Vector2 size, Vector2 pos) {
  Ref<RectTransform> rt = UI::CreateRect(name, parent);
  rt->anchorMin = rt->anchorMax = anchor;
  rt->sizeDelta = size;
  rt->anchoredPosition = pos;
  return rt;
}

// Plain coloured rectangle. It ignores the pointer, so decoration never swallows a click or drag
// meant for something behind it.
Ref<Image> Block(const std::string& name, const Ref<Transform>& parent, Vector2 anchor,
                 Vector2 size, Vector2 pos, Color color) {
  Ref<Image> i = Rect(name, parent, anchor, size, pos)->gameObject()->AddComponent<Image>();
  i->color = color;
  i->raycastTarget = false;
  return i;
}

// T may be a class other than Text as long as it has the same text fields; the help captions use
// this to get TextWithCaptionSpeed with the common set-up. With no text argument the label starts
// empty.
template <class T = Text>
Ref<T> Label(const std::string& name, const Ref<Transform>& parent, Vector2 anchor, Vector2 size,
             Vector2 pos, int fontSize, Color color, const std::string& text = {}) {
  Ref<T> t = Rect(name, parent, anchor, size, pos)->gameObject()->template AddComponent<T>();
  t->fontSize = fontSize;
  t->alignment = TextAnchor::MiddleCenter;
  t->color = color;
  t->raycastTarget = false;
  t->text = text;
  return t;
}

Ref<Button> PlainButton(const std::string& name, const Ref<Transform>& parent,
                        const std::string& label, Vector2 anchor, Vector2 size, Vector2 pos,
                        Color face, Color ink, int fontSize) {
  // UI::CreateButton supplies the object and its label; the code below only places and restyles
  // them. The image and the text are each optional, and a missing one is skipped.
  Ref<Button> b = UI::CreateButton(name, parent, label);
  Ref<RectTransform> rt = b->GetComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->sizeDelta = size;
  rt->anchoredPosition = pos;
  if (Ref<Image> img = b->GetComponent<Image>()) img->color = face;
  // The true argument includes inactive children, so a label that is switched off is styled as
  // well.
  if (Ref<Text> t = b->GetComponentInChildren<Text>(true)) {
    t->fontSize = fontSize;
    t->fontStyle = FontStyle::Bold;
    t->color = ink;
  }
  return b;
}

// One page: a picture made of blocks above a heading and a revealed caption.
struct Page {
  const char* heading;
  const char* caption;
};

// Page order matters: the index of an entry also selects its drawing in Picture. An entry added
// here lengthens the strip and adds a dot by itself, but shows the last drawing until Picture gets
// a case for it. The line breaks in the captions are written by hand.
const Page kPages[] = {
    {"Buy", "Press Buy to place a new\nfighter in a free cell of the\ngrid. Each one costs a little\nmore than the last."},
    {"Merge", "Drag a fighter onto another\nof the same tier: the two\nbecome one fighter of the\nnext tier, stronger than both."},
    {"Start", "Press Start: every column of\nthe grid runs down its lane.\nReach a chest at the end of\na lane to clear the stage."},
    {"Warriors and gunners", "Warriors fight hand to hand\nand take blows. Gunners\nshoot from afar, but fall\nwhen an enemy reaches them."},
};

// Draws the illustration for one page around the centre of the given rect. Any index without a
// case of its own falls to default, which is how page 3 gets the warrior and gunner drawing.
void Picture(int page, const Ref<Transform>& at) {
  const Vector2 c{0.5f, 0.5f};
  switch (page) {
    case 0:
      Block("Button", at, c, {300, 150}, {0, 0}, Color(1.0f, 0.93f, 0.58f, 1.0f));
      Label("Word", at, c, {300, 150}, {0, 0}, 64, Color(0.45f, 0.24f, 0.05f, 1), "Buy");
      break;
    case 1:
      Block("Left", at, c, {120, 120}, {-190, 0}, Color(0.3f, 0.55f, 0.95f, 1));
      Label("Plus", at, c, {100, 120}, {-80, 0}, 90, kInk, "+");
      Block("Right", at, c, {120, 120}, {30, 0}, Color(0.3f, 0.55f, 0.95f, 1));
      Label("Arrow", at, c, {100, 120}, {130, 0}, 90, kInk, "\u2192");
      Block("Merged", at, c, {160, 160}, {250, 0}, Color(0.6f, 0.35f, 0.9f, 1));
      break;
    case 2:
      // Five lanes 120 apart, centred on zero: x runs -240, -120, 0, 120, 240. The i % 3 term
      // staggers the runners at heights -90, -60, -30, -90, -60.
      for (int i = 0; i < 5; ++i) {
        float x = -240.0f + 120.0f * static_cast<float>(i);
        Block("Lane", at, c, {60, 260}, {x, 0}, Color(0.78f, 0.84f, 0.7f, 1));
        Block("Chest", at, c, {70, 50}, {x, 110}, kOrange);
        Block("Runner", at, c, {46, 46}, {x, -90 + 30.0f * static_cast<float>(i % 3)},
              Color(0.3f, 0.55f, 0.95f, 1));
      }
      break;
    default:
      Block("Warrior", at, c, {260, 110}, {-160, 0}, Color(0.85f, 0.3f, 0.25f, 1));
      Label("WarriorWord", at, c, {260, 110}, {-160, 0}, 44, Color::white(), "WARRIOR");
      Block("Gunner", at, c, {260, 110}, {160, 0}, Color(0.2f, 0.5f, 0.85f, 1));
      Label("GunnerWord", at, c, {260, 110}, {160, 0}, 44, Color::white(), "GUNNER");
      break;
  }
}

// Creates an owner that stays active and holds the HowToPlayPanel component, with the visible
// panel as a child that can be hidden on its own. Each call builds a complete new set of objects.
Ref<HowToPlayPanel> BuildHowToPlayPages(const Ref<Transform>& ui, bool openOnFirstStart) {
  Ref<RectTransform> ownerRt = UI::CreateRect(HowToPlayPanel::kObjectName, ui);
  ownerRt->StretchToParent();
  Ref<GameObject> owner = ownerRt->gameObject();
  Ref<HowToPlayPanel> help = owner->AddComponent<HowToPlayPanel>();
  help->openOnFirstStart = openOnFirstStart;

  // Parented to ui rather than to the panel, so hiding the panel leaves this button on screen to
  // open it again.
  help->button_help = PlainButton("HelpButton", ui, "?", {0.0f, 1.0f}, {110, 110}, {230, -80},
                                  Color(0.05f, 0.1f, 0.2f, 0.45f), Color::white(), 72);

  Ref<RectTransform> root = UI::CreateRect("HowToPlayPanel", owner->transform());
  root->StretchToParent();
  help->panel = root->gameObject();
  Ref<Image> dim = root->gameObject()->AddComponent<Image>();
  dim->color = Color(0.04f, 0.06f, 0.14f, 0.6f);  // takes the pointer: nothing behind is hit
  // The card is a Block and lets the pointer through; hits on its bare areas land on the dim image
  // behind it.
  Ref<Transform> card = Block("Card", root->transform(), {0.5f, 0.5f}, {940, 1300}, {0, 0},
                              Color(1.0f, 0.98f, 0.92f, 0.98f))->transform();
  Ref<Text> title = Label("Title", card, {0.5f, 1.0f}, {800, 120}, {0, -90}, 76, kOrange,
                          "How to play");
  title->fontStyle = FontStyle::Bold;

  const float pageW = 820.0f, pageH = 860.0f;
  Ref<RectTransform> view = Rect("Pages", card, {0.5f, 0.5f}, {pageW, pageH}, {0, 40});
  Ref<Image> viewBack = view->gameObject()->AddComponent<Image>();
  viewBack->color = Color(1, 1, 1, 0.01f);  // a surface for the drags
  view->gameObject()->SetActive(false);     // fields first, then creation
  Ref<PageScrollView> pager = view->gameObject()->AddComponent<PageScrollView>();
  pager->vertical = false;
  pager->movementType = ScrollRect::MovementType::Clamped;
  Ref<RectTransform> content = UI::CreateRect("Content", view->transform());
  // Anchor and pivot both lie on the left middle, so the strip starts at the view's left edge and
  // extends to the right, with the first page in view at offset zero.
  content->anchorMin = content->anchorMax = {0.0f, 0.5f};
  content->pivot = {0.0f, 0.5f};
  constexpr int kCount = static_cast<int>(std::size(kPages));
  // One page width per entry: four pages of 820 give a strip 3280 wide. Cells have the size of the
  // view and no spacing, so each page fills it exactly.
  content->sizeDelta = {pageW * kCount, pageH};
  Ref<GridLayoutGroup> grid = content->gameObject()->AddComponent<GridLayoutGroup>();
  grid->cellSize = {pageW, pageH};
  grid->spacing = {0.0f, 0.0f};
  grid->constraint = GridLayoutGroup::Constraint::FixedRowCount;
  grid->constraintCount = 1;
  pager->content = content;
  for (int i = 0; i < kCount; ++i) {
    Ref<RectTransform> page = UI::CreateRect("Page" + std::to_string(i + 1), content->transform());
    Ref<RectTransform> pic = Rect("Picture", page->transform(), {0.5f, 1.0f}, {700, 340}, {0, -210});
    Picture(i, pic->transform());
    Ref<Text> heading = Label("Heading", page->transform(), {0.5f, 0.5f}, {760, 100}, {0, -30},
                              64, kInk, kPages[i].heading);
    heading->fontStyle = FontStyle::Bold;
    // Created without text; the wording goes to captionTexts instead, so that the panel can reveal
    // it.
    Ref<TextWithCaptionSpeed> caption = Label<TextWithCaptionSpeed>(
        "Caption", page->transform(), {0.5f, 0.0f}, {740, 330}, {0, 190}, 44, kInk);
    caption->alignment = TextAnchor::UpperCenter;
    // captions and captionTexts are parallel lists: index i in both belongs to page i, so they
    // must grow together.
    help->captions.push_back(caption);
    help->captionTexts.emplace_back(kPages[i].caption);
  }
  help->pager = pager;

  pager->prevButton = PlainButton("PrevButton", card, "<", {0.5f, 0.0f}, {130, 110}, {-330, 230},
                                  kOrange, Color::white(), 72);
  pager->nextButton = PlainButton("NextPageButton", card, ">", {0.5f, 0.0f}, {130, 110},
                                  {330, 230}, kOrange, Color::white(), 72);
  for (int i = 0; i < kCount; ++i) {
    // Centres the row of dots whatever the page count: with four pages, i - 1.5 times 60 gives
    // -90, -30, 30 and 90, between the two arrow buttons at -330 and 330.
    float x = (static_cast<float>(i) - (kCount - 1) * 0.5f) * 60.0f;
    help->dots.push_back(Block("Dot" + std::to_string(i + 1), card, {0.5f, 0.0f}, {34, 34},
                               {x, 230}, help->dotOff));
  }
  help->button_close = PlainButton("CloseButton", card, "Got it", {0.5f, 0.0f}, {420, 130},
                                   {0, 90}, kGreen, Color::white(), 60);
  // Switched on only now that the pager has its content and both arrow buttons, so it does not
  // wake with those fields empty.
  view->gameObject()->SetActive(true);
  for (const Ref<Button>& b : {pager->prevButton, pager->nextButton, help->button_close,
                               help->button_help})
    b->gameObject()->AddComponent<SyncButtonPressedColor>();
  // Comes after the pager, buttons, captions and dots have all been assigned, since the wiring can
  // only reach what the panel already holds.
  help->WireDefaults();
  // Hides the panel alone. The owner stays active, so its component keeps running while the panel
  // is closed.
  root->gameObject()->SetActive(false);
  return help;
}

// Builds the track with its fill and connects them to a gauge and a RunProgress component.
void BuildRunProgress(const Ref<Transform>& ui) {
  Ref<Image> track = Block("RunProgress", ui, {0.5f, 1.0f}, {640, 30}, {0, -175},
                           Color(0.05f, 0.1f, 0.2f, 0.45f));
  Ref<Image> fill = Block("Fill", track->transform(), {0.0f, 0.5f}, {630, 20}, {5, 0},
                          Color(1.0f, 0.8f, 0.15f, 1.0f));
  Ref<RectTransform> fillRt = fill->GetComponent<RectTransform>();
  // With the pivot on the left edge, a change of width or horizontal scale keeps that edge in
  // place and the bar grows to the right. The 630 wide fill starts 5 in, leaving a margin of 5 at
  // each end of the 640 track.
  fillRt->pivot = {0.0f, 0.5f};
  // A separate object, not a child of the track: the track is switched off below, and components
  // living on it would be switched off too.
  Ref<GameObject> owner = GameObject::Create("RunProgressGauge");
  Ref<GaugeX> gauge = owner->AddComponent<GaugeX>();
  gauge->gauge = fillRt;
  gauge->Initialize(0.0f);
  Ref<RunProgress> progress = owner->AddComponent<RunProgress>();
  progress->gauge = gauge;
  progress->bar = track->gameObject();
  track->gameObject()->SetActive(false);
}

}  // namespace

// The canvas and both panels must exist, as they are used unchecked; the individual buttons may be
// null and are then skipped.
void MainSceneWidgets::Build(const Ref<Canvas>& canvas, const Ref<StartPanel>& startPanel,
                             const Ref<ResultPanel>& resultPanel, bool openHelpOnFirstStart) {
  Ref<Transform> ui = canvas->transform();
  BuildRunProgress(ui);
  // Icons and labels darken with a press; Buy greys out with its icon when it cannot be paid.
  for (const Ref<Button>& b : {startPanel->button_buy, startPanel->button_start,
                               resultPanel->button_next})
    if (b) b->gameObject()->AddComponent<SyncButtonPressedColor>();
  if (startPanel->button_buy) {
    startPanel->button_buy->gameObject()->AddComponent<SyncButtonColor>();
    // Sits on the panel's object rather than on the button, and reaches the button through the
    // reference set below.
    Ref<BuyButtonState> state = startPanel->gameObject()->AddComponent<BuyButtonState>();
    state->button_buy = startPanel->button_buy;
  }
  BuildHowToPlayPages(ui, openHelpOnFirstStart);
}

Ref<Canvas> MainSceneWidgets::BuildBackdrop(const Ref<Camera>& camera) {
  // Diamonds of two greens, darker than the ground so that the field's edge reads clearly and the
  // light mats stand out on it.
  static std::shared_ptr<Texture2D> pattern = [] {
    const int n = 32;
    auto t = Texture2D::Create(n, n);
    const Color a(0.22f, 0.44f, 0.30f, 1.0f), b(0.26f, 0.50f, 0.34f, 1.0f);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        // Two sets of diagonal stripes, each 16 of 32 pixels wide, combined by exclusive or, which
        // yields diamonds. Pixel (0,0) is inside both sets and gets b; (8,8) has sums 16 and 0, is
        // inside one, and gets a. Adding n keeps the difference positive before the remainder.
        // Both stripes repeat every 32 pixels, so the tile joins without a seam.
        const bool p = ((x + y) % n < n / 2) != ((x - y + n) % n < n / 2);
        t->SetPixel(x, y, p ? a : b);
      }
    t->Apply();
    t->wrapMode = TextureWrapMode::Repeat;
    return t;
  }();
  Ref<Canvas> canvas = UI::CreateCanvas("Backdrop", Vector2(1080.0f, 1920.0f), 0.0f, 0);
  canvas->renderMode = RenderMode::ScreenSpaceCamera;
  canvas->worldCamera = camera;
  Ref<RectTransform> rt = UI::CreateRect("Pattern", canvas->transform());
  rt->StretchToParent();
  // Built switched off so the scroller's fields are set before it wakes.
  rt->gameObject()->SetActive(false);
  Ref<RawImage> raw = rt->gameObject()->AddComponent<RawImage>();
  raw->texture = pattern;
  raw->raycastTarget = false;
  // On the 1080 by 1920 reference size, 4 tiles across and about 7.11 down make each tile 270 by
  // 270.
  raw->uvRect = {0.0f, 0.0f, 4.0f, 4.0f * 16.0f / 9.0f};  // square tiles at 9:16
  Ref<ImageScroller> scroller = rt->gameObject()->AddComponent<ImageScroller>();
  scroller->speedX = 0.03f;
  scroller->speedY = 0.06f;
  scroller->isStretchWidth = true;
  rt->gameObject()->SetActive(true);
  return canvas;
}

// Adds the help panel alone and returns it. Build already creates one, so calling both on the same
// ui leaves two panels and two help buttons.
Ref<HowToPlayPanel> MainSceneWidgets::BuildHowToPlay(const Ref<Transform>& ui, bool openOnFirstStart) {
  return BuildHowToPlayPages(ui, openOnFirstStart);
}

}  // namespace tl
