/*
 * Adds the layer around a scene that is not gameplay: shared managers, canvas fitting, back key
 * handling, the quit question, sharing and touch marks. AttachTitle sets up the title screen, and
 * Attach does the same for the stage and adds the HUD, result card and touch parts. Panels take
 * part in the back key through BackEntry, which registers an action while its object is active;
 * the generic action serves when no panel is open. The managers must therefore be created before
 * any panel gets its entry.
 */
#include "scene/ScenePresentation.h"

#include <cmath>
#include <string>

#include "actors/AutoDestroy.h"
#include "flow/ResultPanel.h"
#include "flow/StageManager.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/texture/Texture2D.h"
#include "platform/ui/UI.h"
#include "presentation/BackButtonManager.h"
#include "presentation/CanvasFitter.h"
#include "presentation/DeviceOrientationChecker.h"
#include "presentation/FadeManager.h"
#include "presentation/ResolutionAdjustment.h"
#include "presentation/SafeArea.h"
#include "presentation/ScreenShotManager.h"
#include "presentation/ShareManager.h"
#include "presentation/TouchEffectManager.h"
#include "scene/HowToPlayPanel.h"
#include "scene/SceneSound.h"
#include "scene/TitleScene.h"
#include "util/DeferredCalls.h"

namespace tl {
namespace {

// F12 saves a screenshot through the screenshot manager.
class ScreenshotKey : public MonoBehaviour {
 public:
  // A second press is ignored until the running capture reports back, so captures don't overlap.
  void Update() override {
    if (!Input::GetKeyDown(KeyCode::F12) || busy_) return;
    Ref<ScreenShotManager> shots = ScreenShotManager::Instance();
    if (!shots) return;
    busy_ = true;
    // The path is taken before the capture and carried into the callback, so the log names the
    // path read for this shot.
    const std::string path = shots->ImagePath();
    shots->CaptureScreenShot(ActionExtensions::EmptyAction, ActionExtensions::EmptyAction,
                             [this, path] {
                               busy_ = false;
                               Debug::Log("Screenshot saved to " + path);
                             });
  }

 private:
  bool busy_ = false;
};

// While its object is active, the back key runs `onBack` (the newest such panel first).
class BackEntry : public MonoBehaviour {
 public:
  std::function<void()> onBack;
  void OnEnable() override {
    Ref<BackButtonManager> back = BackButtonManager::Instance();
    if (!back) return;
    // The action reads onBack when the key is pressed, not now, so a builder may set it after
    // adding the component.
    back->SetAction([this](bool) {
      // Cleared before onBack runs, because onBack usually hides this object. OnDisable then finds
      // nothing to remove and leaves the other entries alone.
      pushedAt_ = 0;
      if (onBack) onBack();
    });
    // The depth right after adding marks this entry's place, and OnDisable uses it to recognise
    // its own action.
    pushedAt_ = back->depth();
  }
  void OnDisable() override {
    if (!pushedAt_ || !BackButtonManager::ExistsInstance()) return;
    Ref<BackButtonManager> back = BackButtonManager::Instance();
    // The action is removed only while it is on top. If it was added at depth 2 and the depth is
    // now 3, removing one would take away a newer panel's action.
    if (back->depth() == pushedAt_) back->DestroyOneAction();
    pushedAt_ = 0;
  }

 private:
  // Zero means that no action is held, since the depth after adding one is at least 1.
  std::size_t pushedAt_ = 0;
};

// A touch mark: grows and fades out, then goes.
class TouchRing : public MonoBehaviour {
 public:
  float life = 0.35f;
  void Update() override {
    // Unscaled time lets the mark finish even while the game's time is slowed or stopped.
    age_ += Time::unscaledDeltaTime();
    // Capped at 1 so that a long frame can't push the opacity below zero. Halfway through, the
    // scale is 0.6 + 0.4 = 1.0 and the opacity 0.5.
    const float t = std::min(age_ / life, 1.0f);
    transform()->set_localScale(Vector3::one() * (0.6f + 0.8f * t));
    if (Ref<SpriteRenderer> r = GetComponent<SpriteRenderer>()) r->color.a = 1.0f - t;
    if (t >= 1.0f) Object::Destroy(Ref<Object>(gameObject()));
  }

 private:
  float age_ = 0.0f;
};

// The ring is drawn on the first call and shared afterwards, so later calls cost no new texture.
std::shared_ptr<Texture2D> RingTexture() {
  static std::shared_ptr<Texture2D> ring = [] {
    const int n = 64;
    auto t = Texture2D::Create(n, n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        // Measured from the middle of each pixel, which keeps the ring centred; d is 0 in the
        // centre and 1 at the middle of an edge.
        const float dx = x + 0.5f - n / 2.0f, dy = y + 0.5f - n / 2.0f;
        const float d = std::sqrt(dx * dx + dy * dy) / (n / 2.0f);
        // Full opacity lies at 0.8 of the radius and fades out over 0.12 on either side: d = 0.74
        // gives 0.5, while 0.68 and 0.92 give 0.
        const float a = std::clamp(1.0f - std::fabs(d - 0.8f) / 0.12f, 0.0f, 1.0f);
        t->SetPixel(x, y, Color(1.0f, 0.95f, 0.7f, a));
      }
    t->Apply();
    return t;
  }();
  return ring;
}

// Fixes the button's size around one anchor point. The colour and label style are applied only if
// the created button has an image and a text.
Ref<Button> MakeButton(const std::string& name, const Ref<Transform>& parent, const std::string& label,
                       Vector2 anchor, Vector2 size, Vector2 pos, Color face) {
  Ref<Button> b = UI::CreateButton(name, parent, label);
  Ref<RectTransform> rt = b->gameObject()->GetComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->sizeDelta = size;
  rt->anchoredPosition = pos;
  if (Ref<Image> img = b->GetComponent<Image>()) img->color = face;
  if (Ref<Text> text = b->GetComponentInChildren<Text>()) {
    text->fontSize = 64;
    text->fontStyle = FontStyle::Bold;
    text->color = Color::white();
  }
  return b;
}

// The quit question, asked by the back key when no panel is open; hidden until then.
Ref<GameObject> QuitQuestion(const Ref<Transform>& ui) {
  Ref<RectTransform> quit = UI::CreateRect(ScenePresentation::kQuitPanel, ui);
  quit->StretchToParent();
  {
    Ref<Image> dim = UI::Create<Image>("QuitBackdrop", quit->transform());
    dim->rectTransform()->StretchToParent();
    dim->color = Color(0.02f, 0.03f, 0.08f, 0.6f);
    Ref<Image> card = UI::Create<Image>("QuitCard", quit->transform());
    card->rectTransform()->sizeDelta = Vector2(760, 480);
    card->color = Color(1.0f, 0.98f, 0.92f, 0.98f);
    card->raycastTarget = false;
    Ref<Text> ask = UI::Create<Text>("QuitText", quit->transform());
    ask->rectTransform()->sizeDelta = Vector2(700, 160);
    ask->rectTransform()->anchoredPosition = Vector2(0, 110);
    ask->text = "Quit Tierlane?";
    ask->fontSize = 72;
    ask->fontStyle = FontStyle::Bold;
    ask->color = Color(0.2f, 0.15f, 0.1f, 1);
    ask->alignment = TextAnchor::MiddleCenter;
    ask->raycastTarget = false;
    Ref<Button> yes = MakeButton("QuitYes", quit->transform(), "Yes", {0.5f, 0.5f}, {300, 160}, {-170, -90},
                                 Color(0.85f, 0.3f, 0.25f, 1));
    Ref<Button> no = MakeButton("QuitNo", quit->transform(), "No", {0.5f, 0.5f}, {300, 160}, {170, -90},
                                Color(0.25f, 0.78f, 0.35f, 1));
    // Both buttons and the back entry capture the same object, so "No" and the back key close the
    // question in the same way.
    Ref<GameObject> quitGo = quit->gameObject();
    yes->onClick.Subscribe(Ref<Object>(quitGo), [] { Application::Quit(); });
    no->onClick.Subscribe(Ref<Object>(quitGo), [quitGo] { quitGo->SetActive(false); });
    Ref<BackEntry> entry = quitGo->AddComponent<BackEntry>();
    entry->onBack = [quitGo] { quitGo->SetActive(false); };
  }
  // Hidden as the last step, once its controls and back entry are in place.
  quit->gameObject()->SetActive(false);
  return quit->gameObject();
}

// Outlives the scenes, so returning to the title or loading another stage does not bring the
// splash back.
bool splashShown = false;
constexpr float kTitleFade = 0.4f;

}  // namespace

namespace {
// Canvases scale by width on narrow screens; the orientation follows the window.
void FitCanvas(const Ref<Canvas>& canvas) {
  Ref<CanvasScaler> scaler = canvas->GetComponent<CanvasScaler>();
  Ref<GameObject> fitGo = GameObject::Create("CanvasFitter");
  // Kept inactive while it is filled in, so that the components become active with their scaler
  // already set.
  fitGo->SetActive(false);
  fitGo->AddComponent<CanvasFitter>()->canvasScaler = scaler;
  Ref<DeviceOrientationChecker> orient = fitGo->AddComponent<DeviceOrientationChecker>();
  // The two arrays belong together by index: one scaler with one match value.
  orient->canvasScalerArray = {scaler};
  orient->autoMatchArray = {0.0f};
  fitGo->SetActive(true);
}

// The settings and the "How to play" pages close with the back key as their own close buttons
// do (a click sound, the settings saved, the pages remembered as seen).
void ClosePanelsOnBack(const Ref<Transform>& ui) {
  for (const char* path : {"SettingsPanel", "HowToPlay/HowToPlayPanel"}) {
    Ref<Transform> t = ui->Find(path);
    // A scene without this panel is simply skipped, so the title and the stage can share this
    // function.
    if (!t) continue;
    Ref<Button> close;
    // The settings component sits on the panel itself, while the help component sits on the parent
    // of the panel that opens and closes. The entry goes on the panel in both cases, as it must
    // follow what is visible.
    if (Ref<SettingsPanel> settings = t->GetComponent<SettingsPanel>()) close = settings->button_close;
    if (Ref<HowToPlayPanel> help = t->parent()->GetComponent<HowToPlayPanel>()) close = help->button_close;
    if (!close) continue;
    Ref<BackEntry> entry = t->gameObject()->AddComponent<BackEntry>();
    // Invoking the button's own event keeps the two ways of closing the same, whatever has been
    // subscribed to it.
    entry->onBack = [close] {
      if (close) close->onClick.Invoke();
    };
  }
}

// The managers every scene of the window shares: fades, screenshots (F12) and the back key.
Ref<BackButtonManager> Managers(Ref<GameObject>& managers) {
  // Returns the back key manager for the caller's generic action and hands out the shared object
  // through the parameter.
  managers = GameObject::Create("ShareManager");
  Ref<FadeManager> fade = managers->AddComponent<FadeManager>();
  // The flag is set at once, so later scenes skip this block and only fade in. The splash state
  // ends when the first fade-in does.
  if (!splashShown) {
    // The first scene of the process opens as the start-up splash.
    splashShown = true;
    Application::SetShowingSplashScreen(true);
    fade->onFadeInEnd.Subscribe(Ref<Object>(managers), [] { Application::SetShowingSplashScreen(false); });
  }
  managers->AddComponent<ScreenShotManager>();
  managers->AddComponent<ShareManager>();
  managers->AddComponent<ResolutionAdjustment>();
  managers->AddComponent<ScreenshotKey>();
  return managers->AddComponent<BackButtonManager>();
}
}  // namespace

void ScenePresentation::AttachTitle(const Ref<Canvas>& canvas) {
  Ref<GameObject> managers;
  // Comes first because a BackEntry that becomes active without a back key manager registers
  // nothing.
  Ref<BackButtonManager> back = Managers(managers);
  FitCanvas(canvas);
  Ref<GameObject> quitGo = QuitQuestion(canvas->transform());
  // On the title screen there is nowhere further back to go, so the key asks whether to quit.
  back->SetGenericAction([quitGo] {
    if (quitGo) quitGo->SetActive(true);
  });
  ClosePanelsOnBack(canvas->transform());
}

void ScenePresentation::Attach(const Parts& parts) {
  // Managers live on one object named for the host's share answers.
  Ref<GameObject> managers;
  Ref<BackButtonManager> back = Managers(managers);

  Ref<Transform> ui = parts.canvas->transform();
  // The HUD inside the safe area: the badges and texts along the top edge.
  Ref<RectTransform> safe = UI::CreateRect(kSafeArea, ui);
  safe->StretchToParent();
  safe->transform()->SetSiblingIndex(0);
  // The listed HUD parts become children of this rectangle, so adjusting it moves them together.
  // Names that the canvas lacks are skipped.
  safe->gameObject()->AddComponent<SafeArea>();
  for (const char* name : {"StageBadge", "StageText", "CoinBadge", "CoinIcon", "CoinText", "CoinDisplay"})
    if (Ref<Transform> t = ui->Find(name)) t->SetParent(safe->transform(), false);

  FitCanvas(parts.canvas);

  // The back key with no panel open: from the stage back to the title screen where there is
  // one (the window), else the quit question.
  Ref<GameObject> quitGo = QuitQuestion(ui);
  back->SetGenericAction([quitGo] {
    // Tested at each key press and not at set-up, so the choice follows the scenes and managers
    // that exist then.
    if (SceneManager::HasScene(TitleScene::kName) && FadeManager::ExistsInstance()) {
      // During a fade the press is swallowed, so pressing twice does not start a second
      // transition.
      if (!FadeManager::Instance()->IsFading())
        FadeManager::Instance()->FadeOutToTransition(kTitleFade, TitleScene::kName);
    } else if (quitGo) {
      quitGo->SetActive(true);
    }
  });

  ClosePanelsOnBack(ui);

  // The result card: the back key goes on as Next does; Share captures the screen without the
  // button and posts it with the stage's text.
  if (parts.resultPanel) {
    Ref<GameObject> card = parts.resultPanel->gameObject();
    Ref<BackEntry> entry = card->AddComponent<BackEntry>();
    Ref<ResultPanel> panel = parts.resultPanel;
    // Checks both the panel and its button at the time of the press, because either may be absent
    // by then.
    entry->onBack = [panel] {
      if (panel && panel->button_next) panel->button_next->onClick.Invoke();
    };
    Ref<Button> share = MakeButton(std::string("Card_") + kShareButton, card->transform(), "Share",
                                   {0.5f, 0.35f}, {360, 130}, {0, -190}, Color(0.2f, 0.55f, 0.9f, 1));
    Ref<Text> status = UI::Create<Text>("ShareStatus", card->transform());
    status->rectTransform()->anchorMin = status->rectTransform()->anchorMax = Vector2(0.5f, 0.35f);
    status->rectTransform()->sizeDelta = Vector2(700, 80);
    status->rectTransform()->anchoredPosition = Vector2(0, -300);
    status->fontSize = 44;
    status->color = Color(0.25f, 0.2f, 0.15f, 1);
    status->alignment = TextAnchor::MiddleCenter;
    status->raycastTarget = false;
    Ref<StageManager> stage = parts.stage;
    Ref<GameObject> shareGo = share->gameObject();
    // The handler only starts a capture. Hiding the button, showing it again and posting happen in
    // the three callbacks passed along with it.
    share->onClick.Subscribe(Ref<Object>(shareGo), [shareGo, status, stage] {
      Ref<ScreenShotManager> shots = ScreenShotManager::Instance();
      if (!shots) return;
      // The stage number has already moved on after a win: 8 is shared as stage 7. Without a stage
      // the value is 0 and the text falls back to stage 1.
      const int shown = stage ? stage->stageNum - 1 : 0;  // the stage just won
      const std::string text = "Stage " + std::to_string(std::max(shown, 1)) + " cleared in Tierlane!";
      shots->CaptureScreenShot([shareGo] { shareGo->SetActive(false); },
                               [shareGo] { shareGo->SetActive(true); },
                               [status, text] {
                                 // The manager is fetched again because this runs later, when the
                                 // one that took the picture may be gone.
                                 Ref<ScreenShotManager> s = ScreenShotManager::Instance();
                                 if (!s) return;
                                 // The answer to the post can also arrive late, so the status text
                                 // is tested before it is written.
                                 s->ShareTwitter(text, [status](bool ok) {
                                   if (status) status->text = ok ? "Shared!" : "Could not share";
                                 });
                               });
    });
  }

  // Touch marks, drawn by an orthographic camera of their own above the world.
  if (parts.mainCamera) parts.mainCamera->cullingMask &= ~(1 << kTouchLayer);
  // The main camera has just dropped the touch layer and this camera draws nothing else, so a mark
  // is not drawn by both.
  Ref<GameObject> touchCamGo = GameObject::Create("TouchCamera");
  Ref<Camera> touchCam = touchCamGo->AddComponent<Camera>();
  touchCam->orthographic = true;
  touchCam->orthographicSize = 5.0f;
  // The higher depth makes this camera draw after those with a lower one, which puts the marks on
  // top.
  touchCam->depth = 10.0f;
  touchCam->cullingMask = 1 << kTouchLayer;
  touchCamGo->transform()->set_position(Vector3(1000.0f, 0.0f, -10.0f));
  // The template waits under an inactive holder; its copies go under the (active) manager.
  Ref<GameObject> templates = GameObject::Create("TouchTemplates");
  // An active template would age in TouchRing and destroy itself after 0.35 seconds, leaving
  // nothing to copy.
  templates->SetActive(false);
  Ref<GameObject> ring = GameObject::Create("TouchEffect");
  ring->transform()->SetParent(templates->transform(), false);
  ring->set_layer(kTouchLayer);
  Ref<SpriteRenderer> sr = ring->AddComponent<SpriteRenderer>();
  // 64 pixels at 128 pixels per unit make a mark half a unit wide, which TouchRing then scales
  // from 0.6 to 1.4 times that size.
  sr->sprite = Sprite::Create(RingTexture(), Rect(0, 0, 64, 64), Vector2(0.5f, 0.5f), 128.0f);
  ring->AddComponent<TouchRing>();
  Ref<GameObject> touchGo = GameObject::Create("TouchEffects");
  touchGo->transform()->set_position(Vector3(0, 0, 0));
  // Inactive until the template is assigned, so the manager does not become active without one.
  touchGo->SetActive(false);
  Ref<TouchEffectManager> touch = touchGo->AddComponent<TouchEffectManager>();
  touch->effectTemplate = ring->transform();
  touchGo->SetActive(true);
}

}  // namespace tl
