/*
 * Runs the game in a window, for a live player or from a replay script. Main parses the options,
 * Start loads the scenes, opens the window and waits out the opening fade, and then each script
 * line goes to Execute, whose JSON answers are printed. Without a script, or after one that ends
 * without "quit", Play takes over. Commands such as buy and drag push mouse events at screen
 * points and step frames so the game reacts, while grid and hide change the objects directly. A
 * button left down by "hold" is remembered in holding_ and held_ across commands. Start has to
 * succeed before Execute or Play is called.
 */
#include "WindowDriver.h"

#include "DriverCommon.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "actors/ActorManager.h"
#include "actors/Player.h"
#include "flow/ResultPanel.h"
#include "flow/StageManager.h"
#include "flow/StartPanel.h"
#include "platform/core/Application.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/core/StartupTrace.h"
#include "platform/core/Time.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/render/ScreenCapture.h"
#include "platform/storage/DataPath.h"
#include "platform/ui/UITestInput.h"
#include "presentation/FadeManager.h"
#include "presentation/LimitTrailRenderer.h"
#include "presentation/ParticleDestroyer.h"
#include "scene/DontDestroyObject.h"
#include "flow/AnalyticsServices.h"
#include "flow/InitializeEngineSettings.h"
#include "flow/ModeChoice.h"
#include "scene/MainScene.h"
#include "platform/ui/TextMesh.h"
#include "actors/Enemy.h"
#include "platform/render/Screen.h"
#include "platform/ui/UI.h"
#include "scene/BuyRefusal.h"
#include "scene/DragFeedback.h"
#include "scene/LaneHints.h"
#include "scene/RunReport.h"
#include "scene/TitleScene.h"

namespace tl {

using driver::Fail;
using driver::Ok;
using driver::ParseInt;
using driver::ParseNumber;

namespace {

// Number of mouse moves in a drag. With one frame for the press and one for the release, a full
// drag takes 14 frames.
constexpr int kDragFrames = 12;

// Printed to standard error by Main when the options do not parse.
const char* kUsage =
    "usage: tierlane [--window] [--data-dir DIR] [--scene FILE] [--mode warrior|gunner] [--seed "
    "N]\n"
    "                [--size WxH] [--fps N] [--host-sdk N] [--safe-area L,T,R,B] [--replay FILE]\n"
    "                [--shots DIR]\n"
    "       tierlane --headless ...   (the scripted driver without a window)";

}  // namespace

// Reads the words left to right, so a repeated option keeps its last value. Bad input throws
// std::invalid_argument, which Main turns into the usage text and exit code 2.
WindowOptions WindowOptions::Parse(const std::vector<std::string>& args) {
  WindowOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value, so the loop's own ++i then steps past it. The next word is taken
    // whatever it looks like, even if it starts with dashes. The reference points into args and
    // stays valid for the whole call.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    long long n = 0;
    // Accepted with nothing to store, because Wants reads this word from argv itself. Without the
    // branch it would end in "unknown option".
    if (a == "--window") {
    } else if (a == "--data-dir") {
      o.dataDir = value();
      if (o.dataDir.empty()) throw std::invalid_argument("--data-dir needs a directory");
    } else if (a == "--scene") {
      o.sceneFile = value();
    } else if (a == "--mode") {
      const std::string& m = value();
      if (m == "warrior")
        o.mode = GameMode::Warrior;
      else if (m == "gunner")
        o.mode = GameMode::Gunner;
      else
        throw std::invalid_argument("--mode must be warrior or gunner, not " + m);
    } else if (a == "--seed") {
      const std::string& v = value();
      // The number is read into a long long, so the range can be tested before the cast to int
      // could change the value.
      if (!ParseInt(v, n) || n < INT32_MIN || n > INT32_MAX)
        throw std::invalid_argument("--seed needs a 32-bit integer, not " + v);
      o.seed = static_cast<int>(n);
    } else if (a == "--fps") {
      const std::string& v = value();
      if (!ParseInt(v, n) || n < 1 || n > 1000)
        throw std::invalid_argument("--fps needs a whole number from 1 to 1000, not " + v);
      o.fps = static_cast<int>(n);
    } else if (a == "--size") {
      const std::string& v = value();
      // "720x1280" splits at index 3 into 720 and 1280. "80x1280" is refused because its width is
      // below 90.
      auto x = v.find('x');
      long long w = 0, h = 0;
      if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) ||
          w < 90 || h < 160 || w > 8192 || h > 8192)
        throw std::invalid_argument("--size needs WIDTHxHEIGHT from 90x160 to 8192x8192, not " + v);
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
    } else if (a == "--host-sdk") {
      o.hostSdk = driver::ParseHostSdk(value());
    } else if (a == "--safe-area") {
      o.safeArea = driver::ParseSafeArea(value());
    } else if (a == "--replay") {
      o.replay = value();
    } else if (a == "--shots") {
      o.shotsDir = value();
    } else {
      throw std::invalid_argument("unknown option " + a);
    }
  }
  return o;
}

// Compares whole words, so "--headless" counts wherever it stands, even where Parse would read it
// as the value of another option.
bool WindowDriver::Headless(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--headless") == 0) return true;
  return false;
}

// Decides between the window and the scripted driver before the options are parsed. The loop reads
// to the end instead of returning at the first match, because "--headless" wins over "--window"
// and "--replay" in whatever order they come.
bool WindowDriver::Wants(int argc, char** argv) {
  bool headless = false, window = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) headless = true;
    if (std::strcmp(argv[i], "--window") == 0 || std::strcmp(argv[i], "--replay") == 0)
      window = true;
  }
  if (headless) return false;
  // The display is probed only when no word asked for a window. An explicit request goes ahead
  // without a display, and the failed start then explains itself.
  return window || Sdl2Backend::DisplayAvailable();
}

namespace {
// The frame rate is not passed on, since Frames applies it with each step.
Sdl2Options BackendOptions(const WindowOptions& o) {
  Sdl2Options s;
  s.width = o.width;
  s.height = o.height;
  s.hostSdkLevel = o.hostSdk;
  return s;
}
}  // namespace

namespace {

// Names the display the window was asked to open on, for the messages of a failed start.
std::string DisplayDescription() {
  // A variable that is set but empty counts as unset. The null test comes first because getenv
  // returns null for a missing name, which a std::string cannot be built from.
  auto var = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v && *v ? v : "";
  };
  std::string d;
  if (std::string v = var("SDL_VIDEODRIVER"); !v.empty()) d = "video driver \"" + v + "\"";
  // The comma is added only after an earlier part: with WAYLAND_DISPLAY=wayland-0 and DISPLAY=:0
  // the text is Wayland display "wayland-0", X display ":0".
  if (std::string v = var("WAYLAND_DISPLAY"); !v.empty())
    d += (d.empty() ? "" : ", ") + std::string("Wayland display \"") + v + "\"";
  if (std::string v = var("DISPLAY"); !v.empty())
    d += (d.empty() ? "" : ", ") + std::string("X display \"") + v + "\"";
  return d.empty() ? "no display set (DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER are empty)" : d;
}

// Opens the window. A display or driver that never answers must not hang the start: after a
// few seconds the start is given up as if the window had failed (exit code 2).
void OpenWindow(Sdl2Backend& backend) {
  // The watchdog thread uses these three locals by reference, so it has to be joined before this
  // function is left on either path.
  std::mutex opening;
  std::condition_variable opened;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(opening);
    // wait_for returns the value of the predicate, so a spurious wake-up does not count as a
    // timeout. If done is already true when the thread gets here, it returns at once without
    // sleeping.
    if (!opened.wait_for(lock, std::chrono::seconds(4), [&] { return done; })) {
      std::cerr << "tierlane: cannot draw in a window on " << DisplayDescription()
                << ": the window or its OpenGL context did not open within 4 s; run with "
                   "--headless for the scripted driver or the autoplay\n";
      // The main thread is still stuck inside Open and cannot be unwound. _Exit ends the process
      // without running destructors or exit handlers that could touch the half-opened window.
      std::_Exit(2);
    }
  });
  auto finish = [&] {
    {
      // done changes under the mutex. Otherwise the notification could fall between the watchdog's
      // test of done and its sleep, and the main thread would wait in join until the timeout ended
      // the process.
      std::lock_guard<std::mutex> lock(opening);
      done = true;
    }
    opened.notify_all();
    watchdog.join();
  };
  try {
    backend.Open();
  } catch (...) {
    // The thread is joined before the exception goes on, because destroying a std::thread that is
    // still joinable calls std::terminate.
    finish();
    throw;
  }
  finish();
}

}  // namespace

// backend_ is built from the member options_, since the parameter has been moved from by then.
// Members initialise in declaration order, so options_ has to stay declared before backend_.
WindowDriver::WindowDriver(WindowOptions options)
    : options_(std::move(options)), backend_(BackendOptions(options_)) {}

// The scene and title data are read before the window opens, so an error in them reaches Main
// without a window having appeared.
void WindowDriver::Start() {
  MainSceneOptions scene = driver::PrepareMainScene(options_.dataDir, options_.seed,
                                                    options_.sceneFile, options_.mode);
  StartupTrace::Mark("scene-data");
  // A player's first start shows how to play; a replayed script plays as the driver does and
  // opens the pages with `help` when it wants them.
  scene.openHelpOnFirstStart = options_.replay.empty();
  // The title screen is the window's front door; the stage's back key returns to it. A mode on
  // the command line, else the one the player picked last time, is the choice until the player
  // picks another.
  if (options_.mode)
    ModeChoice::Current() = *options_.mode;
  else if (std::optional<GameMode> saved = ModeChoice::Saved())
    ModeChoice::Current() = *saved;
  TitleSceneOptions title;
  title.data = TitleScene::LoadData(TitleScene::DefaultDataFile());
  StartupTrace::Mark("title-data");
  OpenWindow(backend_);
  StartupTrace::Mark("window-open");
  driver::ApplySafeArea(options_.safeArea);
  // Registered in both branches, so a replayed script can also reach the title screen although it
  // starts on the stage.
  TitleScene::Register(std::move(title));
  if (options_.replay.empty()) {
    // A player starts on the title screen; scripts start on the stage.
    AnalyticsServices::SetEventFile("analytics.jsonl");
    InitializeEngineSettings::Initialize();
    MainScene::Register(std::move(scene));
    SceneManager::LoadScene(TitleScene::kName);
  } else {
    driver::LoadMainScene(std::move(scene));
  }
  StartupTrace::Mark("scene-loaded");
  // WaitForFade tests for a fade before it steps anything, so the loaded scene gets one frame
  // first. With no fade running yet, the wait would end at once.
  Frames(1);
  // Scripts start on the stage as the player sees it, after the opening fade.
  WaitForFade();
}

// Gives up silently after 4 seconds of game time, 240 frames at 60 fps, so a fade that does not
// end cannot hang a script. The instance is tested before it is used, as there may be no
// FadeManager.
void WindowDriver::WaitForFade() {
  for (int i = 0; i < 4 * options_.fps && !Application::isQuitting() && FadeManager::ExistsInstance() &&
                  FadeManager::Instance()->IsFading();
       ++i)
    Frames(1);
}

// Each step advances the game by exactly 1/fps whatever the real time taken: at 60 fps, 30 frames
// are half a second. This keeps scripted timing independent of the machine's speed. Zero or
// negative n does nothing, and a quitting application ends the loop early.
void WindowDriver::Frames(int n) {
  for (int i = 0; i < n && !Application::isQuitting(); ++i) backend_.StepFixed(1.0 / options_.fps);
}

// Without a stage the answer is "preparing" too, so "until preparing" succeeds at once on the
// title screen.
std::string WindowDriver::PhaseName() const {
  if (!StageManager::ExistsInstance()) return "preparing";
  return StagePhaseName(StageManager::Instance()->Phase());
}

Json WindowDriver::TitleState() const {
  Ref<TitleScreen> title = Object::FindObjectOfType<TitleScreen>();
  if (!title) return Fail("no title screen is shown");
  Json s{{"scene", TitleScene::kName},
         {"mode", ModeChoice::Name(title->Mode())},
         {"stageText", title->text_stage ? title->text_stage->text : ""},
         {"help", driver::HelpState()},
         {"presentation", driver::PresentationState()}};
  // Where the buttons are on screen (pixels, origin at the bottom-left).
  Json buttons = Json::object();
  // A button the title screen lacks is left out of the answer instead of being given a made-up
  // point.
  for (auto& [name, b] : {std::pair{"play", title->button_play}, std::pair{"warrior", title->button_warrior},
                          std::pair{"gunner", title->button_gunner}})
    if (b) {
      Vector2 c = UITestInput::ScreenPoint(b);
      buttons[name] = Json::array({std::round(c.x), std::round(c.y)});
    }
  s["buttons"] = buttons;
  return s;
}

// args[0] is the command word itself, so one argument means a size of 2. A button that exists but
// cannot be clicked gives ok false, while a wrong word or a missing screen gives an error.
Json WindowDriver::PressTitle(const std::vector<std::string>& args) {
  if (args.size() != 2) return Fail("title takes one of play, warrior, gunner");
  Ref<TitleScreen> title = Object::FindObjectOfType<TitleScreen>();
  if (!title) return Fail("no title screen is shown");
  const std::string& word = args[1];
  Ref<Button> b = word == "play"      ? title->button_play
                  : word == "warrior" ? title->button_warrior
                  : word == "gunner"  ? title->button_gunner
                                      : Ref<Button>();
  if (!b) return Fail("title takes one of play, warrior, gunner");
  if (!UITestInput::IsClickable(b)) return Json{{"ok", false}};
  Vector2 c = UITestInput::ScreenPoint(b);
  // Equal points make a tap: one frame with the button down and one with it up.
  Gesture(c, c);
  // Picking a mode keeps the title on screen, so the answer is its new state, where "mode" shows
  // whether the press took effect.
  if (word != "play") return TitleState();
  // The title fades out, the stage loads and fades in: the answer comes once it shows.
  for (int i = 0; i < 4 * options_.fps && !StageManager::ExistsInstance() && !Application::isQuitting(); ++i)
    Frames(1);
  Frames(1);
  WaitForFade();
  return Json{{"ok", StageManager::ExistsInstance()}};
}

// Takes a snapshot without stepping a frame. Parts that depend on a camera or an optional object
// are left out when it is missing, so a reader has to test for those keys.
Json WindowDriver::State() const {
  if (SceneManager::GetActiveScene().name == TitleScene::kName) return TitleState();
  if (!StageManager::ExistsInstance() || !ActorManager::ExistsInstance())
    return Fail("no stage is loaded");
  auto stage = StageManager::Instance();
  Json s = Json::object();
  s["scene"] = MainScene::kName;
  s["mode"] = ModeChoice::Name(stage->gameMode);
  s["stage"] = stage->stageNum;
  s["coins"] = stage->coinNum;
  s["price"] = stage->GetPlayerCost();
  s["phase"] = PhaseName();
  s["panels"] =
      Json{{"start", stage->startPanel && stage->startPanel->gameObject()->activeSelf()},
           {"result", stage->resultPanel && stage->resultPanel->gameObject()->activeSelf()},
           {"help", driver::HelpState()["open"]}};
  s["help"] = driver::HelpState();
  s["presentation"] = driver::PresentationState();
  Json grid = Json::array();
  Ref<Camera> cam = Camera::main();
  for (const auto& p : ActorManager::Instance()->playerLists) {
    if (!p) continue;
    // The record exists without a camera too; only its "screen" point needs one.
    Json f{{"cell", p->posIndex}, {"tier", p->tier}};
    if (cam) {
      // Where the fighter's body is on screen (pixels, origin at the bottom-left).
      Vector3 sp = cam->WorldToScreenPoint(p->_collider ? p->_collider->bounds().center
                                                        : p->transform()->position());
      f["screen"] = Json::array({std::round(sp.x), std::round(sp.y)});
    }
    grid.push_back(f);
  }
  s["grid"] = grid;
  // The lane hints as shown (screen points of their labels) and what the run report tells.
  Json hints = Json::array();
  if (Ref<LaneHints> lh = Object::FindObjectOfType<LaneHints>()) {
    const auto& forecast = lh->Forecast();
    // The loop index is reported as the lane, so a missing label leaves a gap in the numbers
    // instead of shifting later lanes. The forecast may be shorter than the labels, hence the test
    // before it is indexed.
    for (std::size_t i = 0; i < lh->labels.size(); ++i) {
      const Ref<TextMesh>& label = lh->labels[i];
      if (!label) continue;
      Json h{{"lane", i}, {"text", label->text}};
      if (i < forecast.size()) {
        h["strength"] = forecast[i].strength;
        h["threat"] = forecast[i].threat;
        h["canWin"] = forecast[i].CanWin();
      }
      if (cam) {
        Vector3 sp = cam->WorldToScreenPoint(label->transform()->position());
        h["screen"] = Json::array({std::round(sp.x), std::round(sp.y)});
      }
      hints.push_back(h);
    }
  }
  s["hints"] = hints;
  // The layout on screen: the HUD's boxes as [x, y, width, height] (origin at the bottom-left),
  // the cells of the grid and the first enemy of each lane.
  Json hud = Json::object();
  // The layout is brought up to date before the rectangles are read, since no frame is stepped
  // between the last change and this snapshot.
  UI::UpdateLayout();
  for (const char* name : {"StageBadge", "CoinBadge", "SettingsButton", "HelpButton", "BuyButton",
                           "StartButton", "Icon_sword", "Icon_gun", "BuyRefusal", "TipBanner"}) {
    // A box that is inactive or has no RectTransform gets no entry, so a missing key means that it
    // is not on screen.
    Ref<GameObject> go = GameObject::Find(name);  // active ones only
    Ref<RectTransform> rt = go ? go->GetComponent<RectTransform>() : Ref<RectTransform>();
    if (!rt) continue;
    Rect r = rt->screenRect();
    hud[name] = Json::array({std::round(r.x), std::round(r.y), std::round(r.width), std::round(r.height)});
  }
  s["hud"] = hud;
  s["window"] = Json::array({Screen::width(), Screen::height()});
  if (cam) {
    auto actors = ActorManager::Instance();
    Json cells = Json::array(), foes = Json::array();
    // The position in this array is the cell number, as no cell is skipped.
    for (int i = 0; i < StageManager::PlayerPosIndexCount(); ++i) {
      Vector3 sp = cam->WorldToScreenPoint(actors->GetPlayerPosByPosIndex(i));
      cells.push_back(Json::array({std::round(sp.x), std::round(sp.y)}));
    }
    // Looks at the first five list entries. A null entry leaves no placeholder: if entry 1 is
    // null, entry 2 lands at position 1 of the answer.
    for (std::size_t i = 0; i < actors->enemyLists.size() && i < 5; ++i) {
      const Ref<Enemy>& e = actors->enemyLists[i];
      if (!e) continue;
      // Aims half a unit above the enemy's origin.
      Vector3 sp = cam->WorldToScreenPoint(e->transform()->position() + Vector3(0.0f, 0.5f, 0.0f));
      foes.push_back(Json::array({std::round(sp.x), std::round(sp.y)}));
    }
    s["cells"] = cells;
    s["firstEnemies"] = foes;
    // The world labels with text: where each stands on screen, the height of a line of it in
    // pixels, its colour and the object it belongs to (a unit, a lane hint, a damage number).
    Json labels = Json::array();
    std::vector<TextMesh*> shown;
    TextMesh::CollectActive(shown);
    // Line height is measured along the camera's up direction, so a label's own rotation does not
    // change the result.
    const Vector3 up = cam->transform()->up();
    for (TextMesh* t : shown) {
      if (t->text.empty() || !t->isActiveAndEnabled()) continue;
      const Vector3 at = t->transform()->position();
      const Vector3 sp = cam->WorldToScreenPoint(at);
      // A point at or behind the camera has no meaningful screen position.
      if (sp.z <= 0.0f) continue;
      // lineHeight is in the label's own units, so its world scale is applied, made positive in
      // case of a mirrored label. Both points lie at the same depth, so their distance is purely
      // in pixels. It is rounded to a tenth: 12.34 becomes 123.4, then 123, then 12.3.
      const Vector3 top = cam->WorldToScreenPoint(
          at + up * (t->lineHeight() * std::fabs(t->transform()->lossyScale().y)));
      // A text object called "Label" says nothing about its unit, so the parent's name is reported
      // for it; other objects report their own.
      Ref<Transform> parent = t->transform()->parent();
      const std::string& name = t->gameObject()->name();
      Json l{{"text", t->text},
             {"screen", Json::array({std::round(sp.x), std::round(sp.y)})},
             {"lineHeight", std::round((top - sp).magnitude() * 10) / 10},
             {"color", Json::array({t->color.r, t->color.g, t->color.b, t->color.a})},
             {"owner", name == "Label" && parent ? parent->gameObject()->name() : name}};
      labels.push_back(l);
    }
    s["labels"] = labels;
  }
  if (cam) {
    // The particle effects playing (by name, without "(Clone)"), where each stands on screen and
    // how many particles it shows; the shots' trails by the screen points of their two ends.
    Json effects = Json::array();
    for (const Ref<ParticleDestroyer>& d : Object::FindObjectsOfType<ParticleDestroyer>()) {
      std::string name = d->gameObject()->name();
      // Cuts from the mark to the end of the name, so "Hit(Clone)" becomes "Hit".
      if (auto at = name.find("(Clone)"); at != std::string::npos) name.erase(at);
      int particles = 0;
      for (const Ref<ParticleSystem>& ps : d->GetComponentsInChildren<ParticleSystem>())
        particles += ps->particleCount();
      const Vector3 sp = cam->WorldToScreenPoint(d->transform()->position());
      effects.push_back(Json{{"name", name},
                             {"screen", Json::array({std::round(sp.x), std::round(sp.y)})},
                             {"particles", particles}});
    }
    s["effects"] = effects;
    Json trails = Json::array();
    for (const Ref<LimitTrailRenderer>& t : Object::FindObjectsOfType<LimitTrailRenderer>()) {
      if (t->lineRendererArray.empty() || !t->lineRendererArray[0]) continue;
      const Ref<LineRenderer>& line = t->lineRendererArray[0];
      // A line with fewer than two points has no separate ends to report, and a hidden one is not
      // on screen.
      if (line->positionCount() < 2 || !line->isVisible()) continue;
      const Vector3 head = cam->WorldToScreenPoint(line->GetPosition(0));
      const Vector3 tail = cam->WorldToScreenPoint(line->GetPosition(line->positionCount() - 1));
      trails.push_back(Json{{"head", Json::array({std::round(head.x), std::round(head.y)})},
                            {"tail", Json::array({std::round(tail.x), std::round(tail.y)})}});
    }
    s["trails"] = trails;
  }
  if (Ref<BuyRefusal> refusal = Object::FindObjectOfType<BuyRefusal>()) s["buyRefused"] = refusal->Reason();
  // "held" appears whenever a DragFeedback exists, even with nothing in hand; a cell of -1 then
  // says so.
  if (Ref<DragFeedback> drag = Object::FindObjectOfType<DragFeedback>())
    s["held"] = Json{{"cell", ActorManager::Instance()->mergeFrom ? ActorManager::Instance()->mergeFrom->posIndex : -1},
                     {"target", drag->TargetCell()},
                     {"look", DragFeedback::Name(drag->TargetLook())}};
  if (Ref<RunReport> r = Object::FindObjectOfType<RunReport>())
    s["report"] = Json{{"defeat", r->defeatCard && r->defeatCard->activeSelf()},
                       {"banner", r->tipBanner && r->tipBanner->activeSelf()},
                       {"tip", r->Tip()},
                       {"coinsEarned", r->CoinsEarned()},
                       {"stars", r->Stars()}};
  // These are the times of the last frame drawn before this command, rounded to hundredths:
  // 3.14159 becomes 314.159, then 314, then 3.14.
  const Sdl2FrameTimes& t = backend_.lastFrame();
  s["frame"] = Json{{"logicMs", std::round(t.logicMs * 100) / 100},
                    {"drawMs", std::round(t.drawMs * 100) / 100}};
  return s;
}

// Plays one mouse gesture between two screen points. Every event is followed by a frame, so the
// game sees the press, the moves and the release as separate states instead of just the last one.
void WindowDriver::Gesture(Vector2 from, Vector2 to, bool release) {
  // A fighter still held from "hold" is let go where it is first.
  if (holding_) {
    backend_.PushMouse(held_, false);
    Frames(1);
    // Cleared so that a later gesture does not release the same fighter again.
    holding_ = false;
  }
  backend_.PushMouse(from, true);
  Frames(1);
  // A tap skips the moves, so the game sees no dragging and the whole gesture takes two frames.
  if ((to - from).sqrMagnitude() > 0.0f) {
    // Starts at 1 because the press already happened at from, and ends at 12/12, exactly on to.
    // From x 100 to x 220 the moves are 110, 120 and so on up to 220.
    for (int i = 1; i <= kDragFrames; ++i) {
      backend_.PushMouse(Vector2::Lerp(from, to, static_cast<float>(i) / kDragFrames), true);
      Frames(1);
    }
  }
  // The button stays down at to. The caller has to release it, as Grab does, or record it in held_
  // and holding_, as Hold does.
  if (!release) return;
  backend_.PushMouse(to, false);
  Frames(1);
}

// Presses a stage button by name and answers by the effect on the game, not by the click. A panel
// that is missing leaves b empty, which gives ok false.
Json WindowDriver::Press(const std::string& which) {
  if (!StageManager::ExistsInstance()) return Fail("no stage is loaded");
  auto stage = StageManager::Instance();
  Ref<Button> b;
  if (which == "buy" && stage->startPanel) b = stage->startPanel->button_buy;
  if (which == "start" && stage->startPanel) b = stage->startPanel->button_start;
  if (which == "next" && stage->resultPanel) b = stage->resultPanel->button_next;
  // A greyed-out Buy button still takes the press, which does nothing.
  bool greyedBuy = which == "buy" && b && UITestInput::IsReachable(b);
  if (!b || !(UITestInput::IsClickable(b) || greyedBuy)) return Json{{"ok", false}};
  // Read before the gesture, so that the purchase can be recognised afterwards by a higher count.
  int purchases = stage->purchaseNum;
  // Identifies this StageManager. The next stage brings a new one, so a changed id tells a
  // finished reload from the old stage still fading out.
  const void* id = stage.BlockId();
  Vector2 c = UITestInput::ScreenPoint(b);
  Gesture(c, c);
  // A press on the greyed-out button buys nothing, so the count stays the same and ok is false.
  if (which == "buy")
    return Json{{"ok", StageManager::ExistsInstance() &&
                           StageManager::Instance()->purchaseNum > purchases}};
  // The phase has to change within the two frames of the tap for this to succeed.
  if (which == "start") return Json{{"ok", PhaseName() != "preparing"}};
  // The screen fades out, the next stage loads and fades in: the answer comes once it shows.
  auto reloaded = [&] { return StageManager::ExistsInstance() && StageManager::Instance().BlockId() != id; };
  for (int i = 0; i < 4 * options_.fps && !reloaded() && !Application::isQuitting(); ++i) Frames(1);
  Frames(1);
  WaitForFade();
  return Json{{"ok", reloaded()}};
}

// Without a word it opens the help. The help state is returned even when the button cannot be
// clicked, with ok false, so a script can see which page it is on.
Json WindowDriver::PressHelp(const std::vector<std::string>& args) {
  std::string word = args.size() == 2 ? args[1] : "open";
  if (args.size() > 2 || (word != "open" && word != "next" && word != "prev" && word != "close"))
    return Fail("help takes one of open, next, prev, close");
  Ref<Button> b = driver::HelpButton(word);
  Json j;
  if (b && UITestInput::IsClickable(b)) {
    Vector2 c = UITestInput::ScreenPoint(b);
    Gesture(c, c);
    // Turning a page slides it in, so the state is read after the slide. Opening and closing do
    // not wait.
    if (word == "next" || word == "prev") Frames(driver::HelpSlideFrames(options_.fps));
    j = driver::HelpState();
    j["ok"] = true;
  } else {
    j = driver::HelpState();
    j["ok"] = false;
  }
  return j;
}

// Serves both "tap CELL" and "drag FROM TO". args includes the command word, hence the sizes 2 and
// 3.
Json WindowDriver::Drag(const std::vector<std::string>& args, bool tapOnly) {
  if (!ActorManager::ExistsInstance()) return Fail("no stage is loaded");
  if (args.size() != (tapOnly ? 2u : 3u))
    return Fail(tapOnly ? "tap needs CELL" : "drag needs FROM TO");
  long long from = 0, to = 0;
  int cells = StageManager::PlayerPosIndexCount();
  // The range is tested on the long long, before the casts below narrow it to int.
  if (!ParseInt(args[1], from) || from < 0 || from >= cells) return Fail("bad cell " + args[1]);
  if (!tapOnly && (!ParseInt(args[2], to) || to < 0 || to >= cells))
    return Fail("bad cell " + args[2]);
  auto actors = ActorManager::Instance();
  Ref<Player> p = actors->GetPlayerInPosIndex(static_cast<int>(from));
  if (!p) return Fail("no fighter in cell " + args[1]);
  if (!Camera::main()) return Fail("no main camera");
  Vector2 a, b;
  // A tap passes -1 as the target, because to is still 0 there and would be taken for cell 0.
  if (std::string e = driver::DragPoints(p, tapOnly ? -1 : static_cast<int>(to), a, b); !e.empty())
    return Fail(e);
  Gesture(a, b);
  // Says that the gesture was played, not that a move or merge came of it; "state" shows the
  // outcome.
  return Ok();
}

// A drag without its release, so that a script can look at the game while a fighter is in hand. It
// lasts until "release" or until the next gesture lets go.
Json WindowDriver::Hold(const std::vector<std::string>& args) {
  if (!ActorManager::ExistsInstance()) return Fail("no stage is loaded");
  if (args.size() != 3) return Fail("hold needs FROM TO");
  long long from = 0, to = 0;
  int cells = StageManager::PlayerPosIndexCount();
  if (!ParseInt(args[1], from) || from < 0 || from >= cells) return Fail("bad cell " + args[1]);
  if (!ParseInt(args[2], to) || to < 0 || to >= cells) return Fail("bad cell " + args[2]);
  Ref<Player> p = ActorManager::Instance()->GetPlayerInPosIndex(static_cast<int>(from));
  if (!p) return Fail("no fighter in cell " + args[1]);
  if (!Camera::main()) return Fail("no main camera");
  // The points a drag to the same cell would use: over the target itself, not over a fighter
  // standing before it.
  Vector2 a, b;
  if (std::string e = driver::DragPoints(p, static_cast<int>(to), a, b); !e.empty()) return Fail(e);
  Gesture(a, b, false);
  // Recorded after the gesture, because Gesture releases an earlier hold and clears holding_. Set
  // before it, they would make Gesture release the button at the new point first.
  held_ = b;
  holding_ = true;
  return Ok();
}

// Tells which fighter a press at a raw screen point picks up, then lets go at the same point.
Json WindowDriver::Grab(const std::vector<std::string>& args) {
  if (!ActorManager::ExistsInstance()) return Fail("no stage is loaded");
  Vector2 p;
  if (std::string e = driver::ParseScreenPoint(args, p); !e.empty()) return Fail(e);
  Gesture(p, p, false);
  // Read while the button is still down, as the release ends the grab. This is why Gesture is
  // asked not to release.
  int cell = driver::HeldCell();
  backend_.PushMouse(p, false);
  Frames(1);
  return Json{{"ok", true}, {"cell", cell}};
}

Json WindowDriver::Hide(const std::vector<std::string>& args) {
  if (!ActorManager::ExistsInstance()) return Fail("no stage is loaded");
  // "hide CELL…" leaves the drawn parts of those fighters out of the picture (their colliders
  // stay); "show" brings every fighter back.
  std::vector<Ref<Player>> fighters;
  // All cells are checked before a renderer is touched, so one bad cell refuses the command and
  // hides nothing.
  for (std::size_t i = 1; i < args.size(); ++i) {
    long long cell = 0;
    if (!ParseInt(args[i], cell) || cell < 0 || cell >= StageManager::PlayerPosIndexCount())
      return Fail("bad cell " + args[i]);
    Ref<Player> p = ActorManager::Instance()->GetPlayerInPosIndex(static_cast<int>(cell));
    if (!p) return Fail("no fighter in cell " + args[i]);
    fighters.push_back(p);
  }
  if (args[0] == "hide" && fighters.empty()) return Fail("hide needs CELL…");
  if (args[0] == "show") {
    if (!fighters.empty()) return Fail("show takes no cells");
    fighters = ActorManager::Instance()->playerLists;
  }
  // Inactive children are included, so parts that become active later are hidden too. "show"
  // switches on every renderer below the body, whatever its state was before "hide".
  for (const Ref<Player>& p : fighters)
    if (p && p->_body)
      for (const Ref<Renderer>& r : p->_body->GetComponentsInChildren<Renderer>(true)) r->set_enabled(args[0] == "show");
  return Ok();
}

Json WindowDriver::Grid(const std::vector<std::string>& args) {
  if (!ActorManager::ExistsInstance() || !StageManager::ExistsInstance()) return Fail("no stage is loaded");
  auto actors = ActorManager::Instance();
  if (StageManager::Instance()->Phase() != StagePhase::Preparing || actors->IsGrabbed())
    return Fail("the grid can be set only while preparing, with nothing held");
  // "grid CELL:TIER …" puts these fighters on the grid in place of those there, as a saved
  // grid would at the start.
  std::vector<std::pair<int, int>> wanted;
  // One flag for each cell, to refuse a cell that is named twice.
  std::vector<bool> taken(static_cast<std::size_t>(StageManager::PlayerPosIndexCount()), false);
  for (std::size_t i = 1; i < args.size(); ++i) {
    // "7:2" splits at index 1 into cell 7 and tier 2. The pairs are collected first and applied
    // after the loop, so a bad one leaves the present grid as it was. With no pairs the grid ends
    // up empty.
    std::size_t colon = args[i].find(':');
    long long cell = 0, tier = 0;
    if (colon == std::string::npos || !ParseInt(args[i].substr(0, colon), cell) ||
        !ParseInt(args[i].substr(colon + 1), tier) || cell < 0 || cell >= StageManager::PlayerPosIndexCount() ||
        tier < 0 || tier >= actors->GetMaxTierCount() || taken[static_cast<std::size_t>(cell)])
      return Fail("grid needs distinct CELL:TIER pairs, not " + args[i]);
    taken[static_cast<std::size_t>(cell)] = true;
    wanted.emplace_back(static_cast<int>(cell), static_cast<int>(tier));
  }
  // Loops over a copy of the list, since removing a fighter while walking the live list would
  // invalidate the loop.
  for (Ref<Player> p : std::vector<Ref<Player>>(actors->playerLists)) actors->RemovePlayer(p);
  for (auto [cell, tier] : wanted) actors->CreatePlayerInPosIndex(cell, tier, false);
  // Saved after the last fighter is placed, so the record holds the whole new grid.
  actors->SavePlayerInfos();
  Frames(1);
  return Ok();
}

// Steps frames until the phase has the given name. The name is not checked, so a misspelt one runs
// into the timeout.
Json WindowDriver::Until(const std::vector<std::string>& args) {
  if (args.size() != 2 && args.size() != 3) return Fail("until needs PHASE [MAXSECONDS]");
  double limit = 120.0;
  if (args.size() == 3 && (!ParseNumber(args[2], limit) || limit < 0 || limit > 1e5))
    return Fail("MAXSECONDS is not a number from 0 to 100000");
  // Half a second at 60 fps gives 30 frames. The largest case, 100000 seconds at 1000 fps, is 100
  // million and still fits an int.
  auto frames = static_cast<int>(std::ceil(limit * options_.fps));
  // The phase is tested once more than frames are stepped: before the first and after the last. A
  // limit of 0 tests once without stepping.
  for (int i = 0; i <= frames; ++i) {
    if (PhaseName() == args[1]) return Json{{"ok", true}, {"time", Time::time()}};
    if (i < frames) Frames(1);
  }
  return Fail("timeout");
}

Json WindowDriver::Shot(const std::vector<std::string>& args) {
  if (args.size() != 2) return Fail("shot needs NAME");
  const std::string& name = args[1];
  // Keeps the picture inside the chosen directory. The name comes without an extension: "stage" is
  // written as stage.png.
  if (name.find('/') != std::string::npos || name.find("..") != std::string::npos)
    return Fail("shot NAME must be a plain file name");
  std::string dir = options_.shotsDir.empty() ? DataPath::PersistentDataPath() : options_.shotsDir;
  std::string path = dir + "/" + name + ".png";
  if (!ScreenCapture::CaptureScreenshot(path)) return Fail("cannot write " + path);
  return Json{{"ok", true}, {"path", path}};
}

// Runs one script line. A blank or comment line gives no answer, and each other line gives exactly
// one line of JSON, so a reader can match answers to commands.
std::optional<std::string> WindowDriver::Execute(std::string_view line) {
  std::vector<std::string> args = driver::Split(line);
  if (args.empty() || args[0][0] == '#') return std::nullopt;
  const std::string& cmd = args[0];
  Json answer;
  // An exception from a command becomes its error answer, so the script goes on with the next
  // line.
  try {
    long long n = 0;
    double x = 0;
    if (cmd == "state")
      answer = State();
    else if (cmd == "buy" || cmd == "start" || cmd == "next")
      answer = Press(cmd);
    else if (cmd == "help")
      answer = PressHelp(args);
    else if (cmd == "title")
      answer = PressTitle(args);
    else if (cmd == "drag")
      answer = Drag(args, false);
    else if (cmd == "tap")
      answer = Drag(args, true);
    else if (cmd == "hold")
      answer = Hold(args);
    else if (cmd == "grab")
      answer = Grab(args);
    else if (cmd == "hide" || cmd == "show")
      answer = Hide(args);
    else if (cmd == "grid")
      answer = Grid(args);
    else if (cmd == "release") {
      // A gesture since "hold" may already have let the fighter go, in which case this reports an
      // error.
      if (!holding_) {
        answer = Fail("nothing is held");
      } else {
        backend_.PushMouse(held_, false);
        Frames(1);
        holding_ = false;
        answer = Ok();
      }
    }
    else if (cmd == "until")
      answer = Until(args);
    else if (cmd == "shot")
      answer = Shot(args);
    else if (cmd == "frames" && args.size() == 2 && ParseInt(args[1], n) && n >= 0 &&
             n <= 10000000) {
      Frames(static_cast<int>(n));
      answer = Ok();
    } else if (cmd == "seconds" && args.size() == 2 && ParseNumber(args[1], x) && x >= 0 &&
               x <= 1e5) {
      // The small amount taken off absorbs rounding: 0.07 seconds at 100 fps computes to slightly
      // more than 7, which would otherwise round up to 8 frames.
      Frames(static_cast<int>(std::ceil(x * options_.fps - 1e-9)));
      answer = Ok();
    } else if (cmd == "timescale" && args.size() == 2 && ParseNumber(args[1], x) && x >= 0 &&
               x <= 100) {
      // The scale does not change how many frames a command steps: "seconds 1" at 60 fps is 60
      // frames at any scale.
      Time::SetTimeScale(static_cast<float>(x));
      answer = Ok();
    } else if (cmd == "back") {
      // Press and release get a frame each, so the game sees the key go down and come up.
      backend_.PushKey(KeyCode::Escape, true);
      Frames(1);
      backend_.PushKey(KeyCode::Escape, false);
      Frames(1);
      answer = Ok();
    } else if (cmd == "quit") {
      // Only sets a flag. Main prints this answer first and then leaves its loop.
      quit_ = true;
      answer = Ok();
    } else {
      // "frames", "seconds" and "timescale" with a bad or out-of-range number also end here,
      // because their conditions include the argument checks.
      answer = Fail("unknown or malformed command: " + std::string(line));
    }
  } catch (const std::exception& e) {
    answer = Fail(e.what());
  }
  return answer.dump();
}

// Uses Step, which takes no frame length, where Frames uses a fixed one for scripts. It returns
// when the application quits.
void WindowDriver::Play() {
  while (!Application::isQuitting()) backend_.Step();
}

// Exit codes: 0 for a normal end, 2 for bad options, an unreadable script or a window that does
// not open, 3 for bad scene data and 1 for another failed start.
int WindowDriver::Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  WindowOptions options;
  try {
    options = WindowOptions::Parse(args);
  } catch (const std::invalid_argument& e) {
    std::cerr << "tierlane: " << e.what() << "\n" << kUsage << "\n";
    return 2;
  }
  std::ifstream script;
  if (!options.replay.empty()) {
    // Opened before the window, so a wrong path is reported without starting the game.
    script.open(options.replay);
    if (!script) {
      std::cerr << "tierlane: cannot read the replay script " << options.replay << "\n";
      return 2;
    }
  }
  WindowDriver driver(options);
  try {
    // The first matching handler is taken, so the general std::exception handler has to stay last
    // for codes 2 and 3 to be reached.
    driver.Start();
  } catch (const Sdl2OpenError& e) {
    std::cerr << "tierlane: cannot draw in a window on " << DisplayDescription() << ": "
              << e.what() << "; run with --headless for the scripted driver or the autoplay\n";
    return 2;
  } catch (const SceneDataError& e) {
    std::cerr << "tierlane: scene data error: " << e.what() << "\n";
    return 3;
  } catch (const std::exception& e) {
    std::cerr << "tierlane: " << e.what() << "\n";
    return 1;
  }
  if (script.is_open()) {
    std::string line;
    // The quit tests come before getline, so no further line is read after "quit". Each answer is
    // flushed, so a program reading the output through a pipe gets it while the script is still
    // running.
    while (!driver.quitRequested() && !Application::isQuitting() && std::getline(script, line))
      if (auto answer = driver.Execute(line)) std::cout << *answer << '\n' << std::flush;
    // A script that ends without "quit" falls through to Play, and the window stays open for live
    // play.
    if (driver.quitRequested()) return 0;
  }
  driver.Play();
  return 0;
}

}  // namespace tl
