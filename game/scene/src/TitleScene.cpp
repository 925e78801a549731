/*
 * Builds the title menu in code and runs it. Register hands Build to the scene manager; Build
 * creates the camera, canvas, scenery and menu, and fills the fields of a TitleScreen on an
 * inactive object before activating it. Start then shows the stage reached, settles the mode and
 * subscribes the buttons. Choose records a new mode in memory and in storage and repaints through
 * ShowChoice, while Play passes the mode on through ModeChoice::Current() and leaves for "Main".
 */
#include "scene/TitleScene.h"

#include <algorithm>
#include <string>

#include "flow/ModeChoice.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/input/EventSystem.h"
#include "platform/render/Camera.h"
#include "platform/ui/UI.h"
#include "presentation/FadeManager.h"
#include "presentation/SyncButtonPressedColor.h"
#include "scene/MainSceneWidgets.h"
#include "scene/ScenePresentation.h"
#include "scene/SceneFields.h"
#include "scene/SceneSound.h"

namespace tl {

namespace {

const Color kInk(0.18f, 0.16f, 0.22f, 1.0f);
const Color kOrange(1.0f, 0.62f, 0.1f, 1.0f);
const Color kGreen(0.25f, 0.78f, 0.35f, 1.0f);
const Color kWarrior(0.85f, 0.3f, 0.25f, 1.0f);
const Color kGunner(0.2f, 0.5f, 0.85f, 1.0f);
const Color kUnchosen(0.62f, 0.64f, 0.7f, 1.0f);

// With both anchors at one point, sizeDelta is the whole size of the rectangle, not a difference
// from the parent's size.
Ref<RectTransform> Place(const Ref<RectTransform>& rt, Vector2 anchor, Vector2 size, Vector2 pos) {
  rt->anchorMin = rt->anchorMax = anchor;
  rt->sizeDelta = size;
  rt->anchoredPosition = pos;
  return rt;
}

Ref<Image> Block(const std::string& name, const Ref<Transform>& parent, Vector2 anchor, Vector2 size,
                 Vector2 pos, Color color) {
  Ref<Image> i = UI::Create<Image>(name, parent);
  Place(i->rectTransform(), anchor, size, pos);
  i->color = color;
  // Decoration takes no pointer hits, so it cannot block a button beneath it.
  i->raycastTarget = false;
  return i;
}

Ref<Text> Words(const std::string& name, const Ref<Transform>& parent, Vector2 size, Vector2 pos,
                int fontSize, Color color) {
  Ref<Text> t = UI::Create<Text>(name, parent);
  Place(t->rectTransform(), {0.5f, 0.5f}, size, pos);
  t->fontSize = fontSize;
  t->alignment = TextAnchor::MiddleCenter;
  t->color = color;
  t->raycastTarget = false;
  return t;
}

Ref<Button> MenuButton(const std::string& name, const Ref<Transform>& parent, const std::string& label,
                       Vector2 size, Vector2 pos, Color face, int fontSize) {
  Ref<Button> b = UI::CreateButton(name, parent, label);
  Place(b->GetComponent<RectTransform>(), {0.5f, 0.5f}, size, pos);
  if (Ref<Image> img = b->GetComponent<Image>()) img->color = face;
  if (Ref<Text> t = b->GetComponentInChildren<Text>(true)) {
    t->fontSize = fontSize;
    t->fontStyle = FontStyle::Bold;
    t->color = Color::white();
  }
  b->gameObject()->AddComponent<SyncButtonPressedColor>();
  return b;
}

// A button made elsewhere (the "?" and gear buttons) moved into the menu column with a label.
void IntoMenu(const Ref<Button>& b, const std::string& label, Vector2 pos, Color face) {
  if (!b) return;
  Place(b->GetComponent<RectTransform>(), {0.5f, 0.5f}, {520, 120}, pos);
  if (Ref<Image> img = b->GetComponent<Image>()) img->color = face;
  if (Ref<Text> t = b->GetComponentInChildren<Text>(true)) {
    t->text = label;
    t->fontSize = 56;
    t->fontStyle = FontStyle::Bold;
    t->color = Color::white();
  }
}

// The scenery behind the menu: sky, a field with five lanes, and a fighter of each tier colour
// waiting at the foot of its lane.
void Scenery(const Ref<Transform>& ui) {
  Ref<Image> sky = UI::Create<Image>("Sky", ui);
  sky->rectTransform()->StretchToParent();
  sky->color = Color(0.55f, 0.78f, 0.95f, 1.0f);
  sky->raycastTarget = false;
  Ref<Image> field = UI::Create<Image>("Field", ui);
  Ref<RectTransform> frt = field->rectTransform();
  // The anchors span the full width and the bottom fifth of the canvas; with a zero sizeDelta the
  // field fits them exactly at any window size.
  frt->anchorMin = {0.0f, 0.0f};
  frt->anchorMax = {1.0f, 0.2f};
  frt->sizeDelta = {0.0f, 0.0f};
  field->color = Color(0.36f, 0.6f, 0.32f, 1.0f);
  field->raycastTarget = false;
  const Color runners[] = {{0.30f, 0.55f, 1.00f, 1}, {0.20f, 0.85f, 0.85f, 1}, {0.55f, 0.90f, 0.25f, 1},
                           {1.00f, 0.85f, 0.20f, 1}, {1.00f, 0.55f, 0.15f, 1}};
  for (int i = 0; i < 5; ++i) {
    // Lane centres fall at 0.1, 0.3, 0.5, 0.7 and 0.9 of the field's width. At 0.06 to either side
    // the first lane covers 0.04 to 0.16, leaving a gap of 0.08 before the next.
    const float x = 0.1f + 0.2f * static_cast<float>(i);
    Ref<Image> lane = UI::Create<Image>("Lane", field->transform());
    Ref<RectTransform> lrt = lane->rectTransform();
    lrt->anchorMin = {x - 0.06f, 0.0f};
    lrt->anchorMax = {x + 0.06f, 1.0f};
    lrt->sizeDelta = {0.0f, 0.0f};
    lane->color = Color(0.5f, 0.72f, 0.42f, 1.0f);
    lane->raycastTarget = false;
    // Created after its lane, so that it is drawn over it.
    Block("Runner", field->transform(), {x, 0.3f}, {56, 90}, {0, 0}, runners[i]);
    Block("Chest", field->transform(), {x, 0.85f}, {70, 44}, {0, 0}, Color(0.62f, 0.36f, 0.16f, 1));
  }
}

}  // namespace

void TitleScreen::Start() {
  // A mode chosen in this run wins over the saved one, and that over the default. value_or
  // evaluates its argument first, so Saved() is called even when Current() holds a mode.
  mode_ = ModeChoice::Current().value_or(ModeChoice::Saved().value_or(defaultMode));
  if (text_title) text_title->text = gameName;
  if (text_tagline) text_tagline->text = tagline;
  if (text_stage) {
    // Stands when the stored number cannot be read, so a failed read shows the same text as a new
    // game.
    int stage = 1;
    try {
      // A stored zero or negative number counts as stage 1.
      stage = std::max(1, PomeloStorageManager::LoadOrDefault<int>(PomeloStorageFilename::Main_Data,
                                                                   "STAGE_NUM", 1));
    } catch (const std::exception& e) {
      Debug::LogWarning(std::string("Title: the stage reached cannot be read: ") + e.what());
    }
    text_stage->text = stage > 1 ? "Stage " + std::to_string(stage) + " reached" : "A new game";
  }
  // The handlers capture this without owning it; self tells each subscription which object they
  // belong to.
  Ref<Object> self(gameObject());
  if (button_play) button_play->onClick.Subscribe(self, [this] { Play(); });
  if (button_warrior) button_warrior->onClick.Subscribe(self, [this] { Choose(GameMode::Warrior); });
  if (button_gunner) button_gunner->onClick.Subscribe(self, [this] { Choose(GameMode::Gunner); });
  ShowChoice();
}

// Current() is set before the save is tried, so when storage fails the choice still holds for this
// run and only a warning is logged.
void TitleScreen::Choose(GameMode mode) {
  mode_ = mode;
  ModeChoice::Current() = mode;
  try {
    ModeChoice::Save(mode);
  } catch (const std::exception& e) {
    Debug::LogWarning(std::string("Title: the chosen mode cannot be saved: ") + e.what());
  }
  ShowChoice();
}

// Repaints both buttons from mode_ each time, which also resets the one chosen before.
void TitleScreen::ShowChoice() {
  auto look = [](const Ref<Button>& b, bool chosen, Color colour, const char* word) {
    if (!b) return;
    if (Ref<Image> img = b->GetComponent<Image>()) img->color = chosen ? colour : kUnchosen;
    // The label is rebuilt from the bare word, so check marks do not pile up over repeated
    // choices.
    if (Ref<Text> t = b->GetComponentInChildren<Text>(true))
      t->text = chosen ? std::string("\u2714 ") + word : std::string(word);
  };
  look(button_warrior, mode_ == GameMode::Warrior, kWarrior, "Warrior");
  look(button_gunner, mode_ == GameMode::Gunner, kGunner, "Gunner");
}

void TitleScreen::Play() {
  // Further presses after the first do nothing, so the transition is started once.
  if (leaving_) return;
  leaving_ = true;
  // Needed when no mode button was pressed: the saved or default mode then exists only in mode_.
  ModeChoice::Current() = mode_;
  if (FadeManager::ExistsInstance())
    FadeManager::Instance()->FadeOutToTransition(playFadeDuration, "Main");
  else
    SceneManager::LoadScene("Main");
}

// The folder set at build time is used if there is one; otherwise the path is relative to the
// working directory.
std::string TitleScene::DefaultDataFile() {
#ifdef TIERLANE_DATA_DIR_DEFAULT
  return std::string(TIERLANE_DATA_DIR_DEFAULT) + "/scenes/Title.json";
#else
  return "data/scenes/Title.json";
#endif
}

SceneData TitleScene::LoadData(const std::string& path) {
  SceneData d = SceneData::LoadFile(path);
  // These are the names Build passes to Apply; a class added there has to be listed here too.
  d.CheckClasses({"TitleScreen", "Settings"});
  return d;
}

void TitleScene::Register(TitleSceneOptions options) {
  // The closure owns the options and Build only reads them, so the scene can be built again from
  // the same data.
  SceneManager::RegisterScene(kName, [options = std::move(options)] { Build(options); });
}

void TitleScene::Build(const TitleSceneOptions& options) {
  // The menu is all UI, so no physics layer needs pointer events. The mask is static and outlasts
  // this scene until something else sets it.
  EventSystem::physicsEventMask = 0;
  Ref<GameObject> camGo = GameObject::Create("Main Camera");
  camGo->set_tag("MainCamera");
  Ref<Camera> cam = camGo->AddComponent<Camera>();
  cam->backgroundColor = Color(0.55f, 0.78f, 0.95f, 1.0f);

  Ref<Canvas> canvas = UI::CreateCanvas("Canvas", Vector2(1080.0f, 1920.0f), 0.0f, 0);
  Ref<Transform> ui = canvas->transform();
  Scenery(ui);
  // The menu column, centred so that it keeps its shape in any window.
  Ref<RectTransform> menu = UI::CreateRect("Menu", ui);
  Place(menu, {0.5f, 0.5f}, {1000, 1500}, {0, 60});
  Ref<Transform> m = menu->transform();

  Ref<GameObject> owner = GameObject::Create("TitleScreen");
  owner->SetActive(false);  // fields first, then Start
  Ref<TitleScreen> title = owner->AddComponent<TitleScreen>();
  FieldTable fields;
  // Ties names in the data to the component's own fields. Apply must run before the object is
  // activated, since Start copies gameName and tagline into the texts.
  fields.String("gameName", title->gameName)
      .String("tagline", title->tagline)
      .Float("playFadeDuration", title->playFadeDuration);
  options.data.Apply("TitleScreen", fields);
  title->defaultMode = options.defaultMode;

  // Made before the game name so that it lies behind it.
  Block("NamePlate", m, {0.5f, 0.5f}, {900, 250}, {0, 600}, Color(0.05f, 0.1f, 0.2f, 0.35f));
  title->text_title = Words("GameName", m, {880, 220}, {0, 610}, 150, kOrange);
  title->text_title->fontStyle = FontStyle::Bold;
  title->text_tagline = Words("Tagline", m, {900, 80}, {0, 420}, 50, kInk);
  title->text_stage = Words("StageReached", m, {900, 90}, {0, 320}, 60, Color::white());
  title->text_stage->fontStyle = FontStyle::Bold;
  Words("ModeLabel", m, {900, 70}, {0, 200}, 46, kInk)->text = "Fight as";
  // At 400 wide and 215 off centre, the two mode buttons span -415 to -15 and 15 to 415, a gap of
  // 30.
  title->button_warrior = MenuButton("WarriorButton", m, "Warrior", {400, 150}, {-215, 90}, kWarrior, 60);
  title->button_gunner = MenuButton("GunnerButton", m, "Gunner", {400, 150}, {215, 90}, kGunner, 60);
  title->button_play = MenuButton("PlayButton", m, "Play", {640, 220}, {0, -140}, kGreen, 110);

  Ref<HowToPlayPanel> help = MainSceneWidgets::BuildHowToPlay(ui, false);
  IntoMenu(help->button_help, "How to play", {0, -360}, kOrange);
  // Passing false keeps the local placement IntoMenu has set, now measured from the menu: -360
  // here, with the menu 60 above centre, lands 300 below the canvas centre. The help pages stay
  // under the canvas.
  if (help->button_help) help->button_help->transform()->SetParent(m, false);
  Ref<Button> gear = SceneSound::BuildSettings(ui);
  IntoMenu(gear, "Settings", {0, -510}, Color(0.35f, 0.4f, 0.55f, 1.0f));
  if (gear) gear->transform()->SetParent(m, false);
  // The pages and the settings card above the menu.
  if (Ref<Transform> pages = ui->Find("HowToPlay")) pages->SetAsLastSibling();
  if (Ref<Transform> settings = ui->Find("SettingsPanel")) {
    // Moved after the help pages, so the card is drawn over them as well.
    settings->SetAsLastSibling();
    if (Ref<SettingsPanel> panel = settings->GetComponent<SettingsPanel>())
      options.data.Apply("Settings", SceneFields::For(*panel));
  }

  // Lets Start run, now that the texts and buttons it looks for are set; any still empty would be
  // skipped without a subscription.
  owner->SetActive(true);
  ScenePresentation::AttachTitle(canvas);
}

}  // namespace tl
