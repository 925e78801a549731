/*
 * Adds sound, music and vibration to actors and panels that are already built, and makes the
 * settings panel that controls them. Attach puts events into the animator controllers' states,
 * then hands the controllers to the templates again, and adds receivers to the buttons. Music is
 * started by two components, one for the stage and one for the result panel, which ask the
 * SoundManager to fade to a track. Settings changes travel from the widgets through named
 * persistent calls to the managers, and the panel reads them back when it is enabled. State
 * reports what is playing as JSON.
 */
#include "scene/SceneSound.h"

#include <charconv>
#include <optional>

#include "actors/ActorManager.h"
#include "actors/Chest.h"
#include "actors/Enemy.h"
#include "actors/Player.h"
#include "flow/AnalyticsInit.h"
#include "flow/ResultPanel.h"
#include "flow/StartPanel.h"
#include "platform/audio/AudioClip.h"
#include "platform/host/PhoneHost.h"
#include "platform/core/Debug.h"
#include "platform/ui/Image.h"
#include "platform/ui/PersistentCall.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UI.h"
#include "scene/GameAssets.h"
#include "sound/SoundManager.h"
#include "sound/SoundTriggers.h"
#include "sound/VibrationManager.h"

namespace tl {

namespace {

// Appends rather than replaces, so one state can carry several events, as EnemyDying does. A
// missing controller or state name is skipped without a message, so a misspelt name shows only as
// silence.
void Event(const std::shared_ptr<AnimatorController>& c, const char* state, const char* handler, float time,
           const std::string& path = "", int count = 0, float value = 0.0f) {
  if (!c) return;
  if (AnimatorState* s = c->FindState(Animator::StringToHash(state)))
    s->events.push_back(AnimationEvent{handler, time, path, count, value});
}

// Templates copied their controller's states when they were given it: give it again.
void Receive(const Ref<GameObject>& go) {
  if (!go) return;
  if (!go->GetComponent<AnimationEventReceiver>()) go->AddComponent<AnimationEventReceiver>();
  if (auto a = go->GetComponent<Animator>()) a->SetController(a->controller());
}

Ref<ButtonEventReceiver> Clicks(const Ref<Button>& b, const char* path, VibrationType v) {
  if (!b) return {};
  auto r = b->gameObject()->AddComponent<ButtonEventReceiver>();
  r->onClickPlaySEFilename = path;
  r->vibrationType = v;
  return r;
}

void Place(const Ref<RectTransform>& rt, Vector2 anchor, Vector2 size, Vector2 pos) {
  // With both anchors on one point the size does not depend on the parent, and pos is counted from
  // that point.
  rt->anchorMin = rt->anchorMax = anchor;
  rt->sizeDelta = size;
  rt->anchoredPosition = pos;
}
Ref<RectTransform> RectOf(const Ref<Component>& c) { return c->gameObject()->GetComponent<RectTransform>(); }

Ref<Text> Label(const Ref<Transform>& parent, const std::string& text, Vector2 pos, int size = 52) {
  Ref<Text> t = UI::Create<Text>("Label", parent);
  Place(RectOf(t), {0.5f, 0.5f}, {360, 90}, pos);
  t->text = text;
  t->fontSize = size;
  t->alignment = TextAnchor::MiddleLeft;
  t->color = Color(0.2f, 0.15f, 0.1f, 1.0f);
  t->raycastTarget = false;
  return t;
}

Ref<Toggle> MakeToggle(const Ref<Transform>& parent, const std::string& name, const std::string& text, float y) {
  // Around the parent's centre line, the label spans -300 to 60 and the box 185 to 275, so they do
  // not overlap.
  Label(parent, text, {-120, y});
  Ref<Image> box = UI::Create<Image>(name, parent);
  Place(RectOf(box), {0.5f, 0.5f}, {90, 90}, {230, y});
  box->color = Color(0.85f, 0.82f, 0.75f, 1.0f);
  Ref<Toggle> t = box->gameObject()->AddComponent<Toggle>();
  Ref<Image> mark = UI::Create<Image>("Checkmark", box->transform());
  Place(RectOf(mark), {0.5f, 0.5f}, {60, 60}, {0, 0});
  mark->color = Color(0.25f, 0.72f, 0.35f, 1.0f);
  mark->raycastTarget = false;
  t->graphic = mark;
  auto r = box->gameObject()->AddComponent<ToggleEventReceiver>();
  r->onClickPlaySEFilename = GameAssets::Toggle;
  r->vibrationType = VibrationType::OnceWeak;
  return t;
}

Ref<Slider> MakeSlider(const Ref<Transform>& parent, const std::string& name, const std::string& text, float y) {
  Label(parent, text, {-120, y + 55}, 44);
  Ref<Image> track = UI::Create<Image>(name, parent);
  Place(RectOf(track), {0.5f, 0.5f}, {600, 50}, {0, y - 20});
  track->color = Color(0.8f, 0.77f, 0.7f, 1.0f);
  Ref<Slider> s = track->gameObject()->AddComponent<Slider>();
  Ref<Image> fill = UI::Create<Image>("Fill", track->transform());
  // Anchors on the parent's corners with a zero sizeDelta make the fill cover the track; the
  // slider then resizes it through fillRect to show the value.
  RectOf(fill)->anchorMin = {0, 0};
  RectOf(fill)->anchorMax = {1, 1};
  RectOf(fill)->sizeDelta = {0, 0};
  fill->color = Color(0.3f, 0.6f, 0.95f, 1.0f);
  fill->raycastTarget = false;
  s->fillRect = RectOf(fill);
  auto r = track->gameObject()->AddComponent<SliderEventReceiver>();
  r->onClickPlaySEFilename = GameAssets::Toggle;
  return s;
}

// Returns the gear button, not the card: the card stays hidden until the gear's click toggles it.
Ref<Button> BuildSettingsPanel(const Ref<Transform>& ui) {
  Ref<Button> gear = UI::CreateButton("SettingsButton", ui, "\u2699");
  Place(RectOf(gear), {0.0f, 1.0f}, {120, 120}, {90, -80});
  if (auto img = gear->GetComponent<Image>()) img->color = Color(0.05f, 0.1f, 0.2f, 0.45f);
  if (auto label = gear->GetComponentInChildren<Text>()) {
    label->fontSize = 80;
    label->color = Color::white();
  }
  Clicks(gear, GameAssets::Button, VibrationType::None);

  Ref<Image> card = UI::Create<Image>("SettingsPanel", ui);
  Place(RectOf(card), {0.5f, 0.55f}, {820, 900}, {0, 0});
  card->color = Color(1.0f, 0.98f, 0.92f, 0.98f);
  Ref<Transform> t = card->transform();
  Ref<Text> title = Label(t, "Settings", {40, 360}, 64);
  title->fontStyle = FontStyle::Bold;
  // Hidden before its controller is added: it wakes when first opened, with its parts set.
  card->gameObject()->SetActive(false);
  auto panel = card->gameObject()->AddComponent<SettingsPanel>();
  panel->toggle_bgm = MakeToggle(t, "MusicToggle", "Music", 240);
  panel->slider_bgm = MakeSlider(t, "MusicVolume", "Music volume", 110);
  panel->toggle_se = MakeToggle(t, "EffectsToggle", "Effects", -30);
  panel->slider_se = MakeSlider(t, "EffectsVolume", "Effects volume", -160);
  panel->toggle_vibration = MakeToggle(t, "VibrationToggle", "Vibration", -300);
  panel->button_close = UI::CreateButton("CloseButton", t, "OK");
  Place(RectOf(panel->button_close), {0.5f, 0.0f}, {300, 110}, {0, 80});
  if (auto img = panel->button_close->GetComponent<Image>()) img->color = Color(0.25f, 0.78f, 0.35f, 1.0f);
  Clicks(panel->button_close, GameAssets::Button, VibrationType::None);
  panel->button_open = gear;
  // Comes last because WireDefaults skips widgets that are still null, which would leave them
  // without a handler.
  panel->WireDefaults();
  return gear;
}

}  // namespace

// Asks for the mode's track at once or, when its samples still need decoding, starts a load and
// leaves the fade to Update. Without a SoundManager it does neither.
void StageMusic::Start() {
  if (!SoundManager::ExistsInstance()) return;
  const std::string music = GameAssets::ModeMusic(mode);
  // Only where clips are decoded in full (the window): a length-only load is quick, and the
  // headless driver keeps starting the music in the stage's first frame.
  if (AudioClip::DecodesSamples() && AssetCatalogue::Contains(music) &&
      !AssetCatalogue::IsLoaded(music)) {
    pending_ = AssetCatalogue::LoadAssetAsync(music, "AudioClip");
    return;
  }
  SoundManager::Instance()->ChangeFadeBGM(music, 1.0f);
}

void StageMusic::Update() {
  // An invalid handle means that Start began no load or that it was already released, so the fade
  // is requested once per load.
  if (!pending_.IsValid() || !pending_.IsDone()) return;
  // The manager's own load of the clip finds it decoded; this load is given back after it.
  if (SoundManager::ExistsInstance())
    SoundManager::Instance()->ChangeFadeBGM(GameAssets::ModeMusic(mode), 1.0f);
  pending_.Release();
}

void StageMusic::OnDestroy() {
  if (pending_.IsValid()) pending_.Release();
}

// Runs on enable, not on start, so the track is asked for again when the panel is shown again.
void ResultMusic::OnEnable() {
  if (!SoundManager::ExistsInstance()) return;
  SoundManager::Instance()->ChangeFadeBGM(GameAssets::ResultMusic, 1.0f, 0.8f);
}

void SettingsPanel::RegisterActions() {
  auto onOff = [](const char* method, void (*save)(bool)) {
    PersistentCalls::Register(method, [method, save](GameObject&, const std::string& arg) {
      // Only these exact words are accepted: "True" or "1" is logged and the saved setting stays
      // as it was.
      if (arg == "true" || arg == "false")
        save(arg == "true");
      else
        Debug::LogError(std::string(method) + ": \"" + arg + "\" is not true or false");
    });
  };
  auto volume = [](const char* method, void (*save)(float)) {
    PersistentCalls::Register(method, [method, save](GameObject&, const std::string& arg) {
      float v = 0.0f;
      auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), v);
      // Both checks are needed: "abc" sets ec, while "0.5x" parses 0.5 without an error but stops
      // at the x, so end falls short. from_chars ignores the locale, so the decimal point is a
      // dot.
      if (ec != std::errc() || end != arg.data() + arg.size())
        Debug::LogError(std::string(method) + ": \"" + arg + "\" is not a number");
      else
        save(v);
    });
  };
  // The manager is looked up when the call fires, so registering before it exists works; a change
  // made without it is dropped.
  onOff("SaveMusicEnabled", [](bool on) {
    if (SoundManager::ExistsInstance()) SoundManager::Instance()->SaveEnabledBGM(on);
  });
  onOff("SaveEffectsEnabled", [](bool on) {
    if (SoundManager::ExistsInstance()) SoundManager::Instance()->SaveEnabledSE(on);
  });
  onOff("SaveVibrationEnabled", [](bool on) {
    if (VibrationManager::ExistsInstance()) VibrationManager::Instance()->SaveEnable(on);
  });
  volume("SaveMusicVolume", [](float v) {
    if (SoundManager::ExistsInstance()) SoundManager::Instance()->SaveVolumeBGM(v);
  });
  volume("SaveEffectsVolume", [](float v) {
    if (SoundManager::ExistsInstance()) SoundManager::Instance()->SaveVolumeSE(v);
  });
}

void SettingsPanel::WireDefaults() {
  RegisterActions();
  auto wire = [](std::vector<PersistentCall>& calls, const char* method,
                 std::optional<std::string> argument = std::nullopt) {
    // A list that already has calls is left alone, so calls set elsewhere win and a second
    // WireDefaults adds no duplicates.
    if (calls.empty()) calls.push_back({kPath, method, std::move(argument)});
  };
  if (button_open) wire(button_open->onClick.persistentCalls, "ToggleActive");
  // The close button carries a fixed "false"; the toggles and sliders below carry no argument, as
  // their handlers need the new value as text.
  if (button_close) wire(button_close->onClick.persistentCalls, "SetActive", "false");
  if (toggle_bgm) wire(toggle_bgm->onValueChanged.persistentCalls, "SaveMusicEnabled");
  if (toggle_se) wire(toggle_se->onValueChanged.persistentCalls, "SaveEffectsEnabled");
  if (toggle_vibration)
    wire(toggle_vibration->onValueChanged.persistentCalls, "SaveVibrationEnabled");
  if (slider_bgm) wire(slider_bgm->onValueChanged.persistentCalls, "SaveMusicVolume");
  if (slider_se) wire(slider_se->onValueChanged.persistentCalls, "SaveEffectsVolume");
}

// Copies the managers' settings into the widgets on opening. Setting them without notifying keeps
// this from firing the save calls wired to onValueChanged. The widgets are used without null
// checks, so they must be set before the panel is enabled.
void SettingsPanel::OnEnable() {
  if (SoundManager::ExistsInstance()) {
    auto sm = SoundManager::Instance();
    toggle_bgm->SetIsOnWithoutNotify(sm->IsEnabled(SoundType::BGM));
    toggle_se->SetIsOnWithoutNotify(sm->IsEnabled(SoundType::SE));
    slider_bgm->SetValueWithoutNotify(sm->GetVolume(SoundType::BGM));
    slider_se->SetValueWithoutNotify(sm->GetVolume(SoundType::SE));
  }
  if (VibrationManager::ExistsInstance()) toggle_vibration->SetIsOnWithoutNotify(VibrationManager::Instance()->IsEnable());
}

Ref<Button> SceneSound::BuildSettings(const Ref<Transform>& ui) { return BuildSettingsPanel(ui); }

// The music entry is an empty string when no track is playing, and the lists are empty when their
// manager or device is absent.
Json SceneSound::State() {
  Json s = Json::object();
  std::string music;
  Json effects = Json::array(), loops = Json::array(), vibrations = Json::array();
  if (SoundManager::ExistsInstance()) {
    auto sm = SoundManager::Instance();
    if (sm->BgmSource() && sm->BgmSource()->isPlaying()) music = sm->BgmFilePath();
    for (const auto& p : sm->SeSources())
      if (p->IsPlaying()) effects.push_back(p->Name());
    for (const auto& p : sm->VoiceSources())
      if (p->IsPlaying()) effects.push_back(p->Name());
    // Loops are listed by path as long as the manager holds them, with no check that they are
    // playing.
    for (const auto& [path, p] : sm->SeLoops()) loops.push_back(path);
  }
  if (HostDevice* d = PhoneHost::CurrentDevice()) {
    const auto& recent = d->recentVibrations();
    // At most the last eight: 11 entries start at 3, 5 entries at 0. The size test comes first
    // because the unsigned subtraction would wrap.
    std::size_t from = recent.size() > 8 ? recent.size() - 8 : 0;
    for (std::size_t i = from; i < recent.size(); ++i)
      vibrations.push_back(Json{{"frame", recent[i].frame}, {"style", recent[i].ToString()}});
  }
  s["music"] = music;
  s["effects"] = effects;
  s["loops"] = loops;
  s["vibrations"] = vibrations;
  return s;
}

// Events must go into the controllers before the Receive calls below, since templates hold copies
// of the states. Parts may be partly empty: missing controllers, actors, panels or ui are skipped.
void SceneSound::Attach(const Parts& p) {
  bool gunner = p.mode == GameMode::Gunner;
  // Fighters: shots and slashes capped so a volley does not pile up; a fall is the loss.
  Event(p.gunner, "gun_shot", "OnPlaySEMaxCount", 0.0f, GameAssets::Shot, 4);
  Event(p.gunner, "gun_fail", "OnPlaySEMaxCount", 0.1f, GameAssets::Lose, 1);
  Event(p.gunner, "gun_fail", "OnPlayVibrationDoubleWeak", 0.1f);
  Event(p.warrior, "Sword And Shield Slash", "OnPlaySEMaxCount", 0.3f, GameAssets::Slash, 3);
  Event(p.warrior, "Sword And Shield Death", "OnPlaySEMaxCount", 0.1f, GameAssets::Lose, 1);
  // Enemies: the hit of the mode's weapon, the fall and the coins it pays.
  Event(p.enemy, "EnemyHit", "OnPlaySEMaxCount", 0.0f, gunner ? GameAssets::BulletHit : GameAssets::SwordHit, 3);
  Event(p.enemy, "EnemyAttack", "OnPlaySEMaxCount", 0.5f, GameAssets::SwordHit, 2);
  Event(p.enemy, "EnemyDying", "OnPlaySEMaxCount", 0.05f, GameAssets::EnemyFall, 3);
  // Both events sit on one state: the fall at 0.05, the coins at 0.4. The 0 only fills the count
  // slot so that 0.7 can go into value.
  Event(p.enemy, "EnemyDying", "OnPlaySEVolume", 0.4f, GameAssets::Coins, 0, 0.7f);
  // Chests: the lid and a strong double pulse.
  Event(p.chest, "TreasureBox_open", "OnPlaySE", 0.0f, GameAssets::ChestOpen);
  Event(p.chest, "TreasureBox_open", "OnPlayVibrationDoubleStrong", 0.0f);

  if (auto& a = p.actors) {
    // Null entries become an empty Ref, which Receive ignores. Fighters of both kinds are handled
    // whatever the mode.
    for (auto& t : a->warriorTemplateLists) Receive(t ? t->gameObject() : Ref<GameObject>());
    for (auto& t : a->gunnerTemplateLists) Receive(t ? t->gameObject() : Ref<GameObject>());
    for (auto& t : a->enemyTemplateLists) Receive(t ? t->gameObject() : Ref<GameObject>());
    for (auto& t : a->zombieTemplateLists) Receive(t ? t->gameObject() : Ref<GameObject>());
    for (auto& t : a->chestTemplateLists) Receive(t ? t->gameObject() : Ref<GameObject>());
    // The merge pop: its sound is the effect's own, and it vibrates through its animation.
    if (!a->fxTemplateLists.empty() && a->fxTemplateLists[0]) {
      Ref<GameObject> pop = a->fxTemplateLists[0];
      pop->AddComponent<PlaySE>()->seInfoArray = {SEInfo{0.0f, 0.0f, 0.0f, GameAssets::Merge, 2}};
      auto c = std::make_shared<AnimatorController>("MergePop");
      // The event is added before SetController below, as the animator copies the states when it
      // is given the controller.
      c->AddState("Pop", 0.5f, false).events.push_back(AnimationEvent{"OnPlayVibrationOnceStrong", 0.0f, "", 0, 0.0f});
      pop->AddComponent<Animator>()->SetController(c);
      pop->AddComponent<AnimationEventReceiver>();
    }
  }
  if (p.startPanel) {
    Clicks(p.startPanel->button_buy, GameAssets::Purchase, VibrationType::OnceWeak);
    Clicks(p.startPanel->button_start, GameAssets::Button, VibrationType::Once);
  }
  if (p.resultPanel) {
    Clicks(p.resultPanel->button_next, GameAssets::Button, VibrationType::Once);
    // Added while the panel is hidden, so both act when it is shown.
    Ref<GameObject> rp = p.resultPanel->gameObject();
    rp->AddComponent<ResultMusic>();
    rp->AddComponent<PlaySE>()->seInfoArray = {SEInfo{0.0f, 0.0f, 0.0f, GameAssets::Win, 1}};
  }
  if (p.ui) BuildSettingsPanel(p.ui);
  Ref<GameObject> go = GameObject::Create("SceneSound");
  // The mode is set right after the component is added, as StageMusic::Start picks the track from
  // it.
  go->AddComponent<StageMusic>()->mode = p.mode;
  go->AddComponent<AnalyticsInit>();
}

}  // namespace tl
