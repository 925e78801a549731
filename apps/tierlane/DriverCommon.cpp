/*
 * Turns command words and option texts into numbers, screen points and buttons, starts the stage
 * scene and reports its state. Start-up runs in two steps: PrepareMainScene loads the data and
 * returns options, which LoadMainScene then consumes to build the scene. Queries look up the
 * scene's objects and managers afresh and fall back to neutral answers when these do not exist.
 * Problems with a command come back as text or false, while bad options and scene data throw.
 * DragPoints only finds where to press and release, but it switches the fighter's pickability
 * during the search and must restore it.
 */
#include "DriverCommon.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "actors/ActorManager.h"
#include "flow/StageManager.h"
#include "platform/core/GameObject.h"
#include "platform/input/EventSystem.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/render/Screen.h"
#include "platform/storage/DataPath.h"
#include "flow/AnalyticsServices.h"
#include "flow/InitializeEngineSettings.h"
#include "persistence/PomeloStorageManager.h"
#include "presentation/BackButtonManager.h"
#include "presentation/FadeManager.h"
#include "scene/HowToPlayPanel.h"
#include "scene/ScenePresentation.h"

namespace tl::driver {

namespace {
// Looked up by name on each call, so no reference is kept from one scene to the next; null when
// the object is not found.
Ref<HowToPlayPanel> Help() {
  Ref<GameObject> go = GameObject::Find("HowToPlay");
  return go ? go->GetComponent<HowToPlayPanel>() : Ref<HowToPlayPanel>();
}
}  // namespace

Json HelpState() {
  Ref<HowToPlayPanel> help = Help();
  bool open = help && help->IsOpen();
  return Json{{"open", open}, {"page", open ? help->Page() : -1}};
}

// The open and close buttons belong to the panel itself and work without a pager; only next and
// prev need one, so the pager check sits between them.
Ref<Button> HelpButton(const std::string& word) {
  Ref<HowToPlayPanel> help = Help();
  if (!help) return {};
  if (word == "open") return help->button_help;
  if (word == "close") return help->button_close;
  if (!help->pager) return {};
  if (word == "next") return help->pager->nextButton;
  if (word == "prev") return help->pager->prevButton;
  return {};
}

namespace {

// The fighter the pointer hits at a screen point: null over nothing, the UI or another object.
Ref<Player> FighterAt(Vector2 point) {
  RaycastResult hit = EventSystem::Raycast(point);
  if (!hit.gameObject || hit.graphic) return {};
  // The collider that was hit may sit on a child object, so the fighter is searched for up the
  // hierarchy.
  return hit.gameObject->GetComponentInParent<Player>();
}

// Screen points over a fighter, its body collider's centre first, then a grid over the rectangle
// all its colliders cover on screen, from the middle outwards.
std::vector<Vector2> PointsOver(const Ref<Player>& p, const Ref<Camera>& cam) {
  // The result is in order of preference, since callers take the first point that passes their
  // raycast. It is empty when the centre has no positive screen depth, and holds a single point
  // when the fighter has no collider.
  std::vector<Vector2> points;
  Vector3 centre = p->_collider ? p->_collider->bounds().center : p->transform()->position();
  Vector3 c = cam->WorldToScreenPoint(centre);
  if (c.z <= 0.0f) return points;
  points.emplace_back(c.x, c.y);
  if (!p->_collider) return points;
  Bounds b = p->PickBounds();
  // The rectangle starts as the centre point alone, so it stays valid even if corners are skipped
  // below.
  float x0 = c.x, x1 = c.x, y0 = c.y, y1 = c.y;
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i choose max over min for x, y and z: i = 5 gives max x, min y, max z.
    Vector3 corner(i & 1 ? b.max().x : b.min().x, i & 2 ? b.max().y : b.min().y,
                   i & 4 ? b.max().z : b.min().z);
    Vector3 s = cam->WorldToScreenPoint(corner);
    if (s.z <= 0.0f) continue;
    x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
  }
  constexpr int kSteps = 4;  // 9 x 9 points, the outer ones just inside the outline
  std::vector<std::pair<float, Vector2>> grid;
  for (int i = -kSteps; i <= kSteps; ++i) {
    for (int j = -kSteps; j <= kSteps; ++j) {
      float u = 0.95f * static_cast<float>(i) / kSteps, v = 0.95f * static_cast<float>(j) / kSteps;
      // Each side is scaled by its own distance from the centre, which need not be the middle of
      // the rectangle. With x0 = 100, c.x = 140 and x1 = 200, u = -0.95 gives 102 and u = 0.95
      // gives 197.
      Vector2 q(c.x + (u < 0 ? c.x - x0 : x1 - c.x) * u, c.y + (v < 0 ? c.y - y0 : y1 - c.y) * v);
      grid.emplace_back(u * u + v * v, q);
    }
  }
  // Sorted by squared distance in u and v, not in pixels; the stable sort keeps ties in grid
  // order, so the same view gives the same choice.
  std::stable_sort(grid.begin(), grid.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& g : grid) points.push_back(g.second);
  return points;
}

}  // namespace

std::string DragPoints(const Ref<Player>& fighter, int to, Vector2& start, Vector2& end) {
  Ref<Camera> cam = Camera::main();
  if (!cam) return "no main camera";
  if (!fighter || !ActorManager::ExistsInstance()) return "no fighter";
  auto actors = ActorManager::Instance();
  const std::string cell = std::to_string(fighter->posIndex);
  std::vector<Vector2> from = PointsOver(fighter, cam);
  if (from.empty()) return "the fighter is not in view";
  auto hit = std::find_if(from.begin(), from.end(), [&](Vector2 q) { return FighterAt(q) == fighter; });
  if (hit == from.end()) return "the fighter in cell " + cell + " is hidden behind another";
  // The press point is written before the target is examined, so a later error can leave start
  // changed.
  start = *hit;
  if (to < 0) {
    end = start;
    return "";
  }
  Vector3 centre = actors->GetPlayerPosByPosIndex(to);
  Vector3 ground = cam->WorldToScreenPoint(centre);
  if (ground.z <= 0.0f) return "cell " + std::to_string(to) + " is not in view";
  end = Vector2(ground.x, ground.y);
  // While dragged the fighter's colliders are off: look past them as the pointer will.
  bool wasEnabled = fighter->_collider && fighter->_collider->enabled();
  fighter->SetPickable(false);
  // From here until the pickability is restored, failures are stored in error instead of returned,
  // because an early return would leave the fighter unpickable.
  std::string error;
  Ref<Player> target = actors->GetPlayerInPosIndex(to);
  if (target) {
    // The cell's ground point is kept if the pointer already hits the target there; otherwise the
    // points over the target are tried in order.
    if (FighterAt(end) != target) {
      std::vector<Vector2> over = PointsOver(target, cam);
      auto q = std::find_if(over.begin(), over.end(), [&](Vector2 p) { return FighterAt(p) == target; });
      if (q != over.end()) end = *q;
      else error = "the fighter in cell " + std::to_string(to) + " is hidden behind another";
    }
  } else {
    // The ground of a free cell, also nearer its edges, where the drop still lands in the cell.
    // A fighter of another tier in the way only passes (no merge); one of the same tier would
    // take the drop, so such points are left out.
    float dx = actors->playerInterval_x, dz = actors->playerInterval_z;
    bool found = false, passable = false;
    Vector2 fallback;
    // The centre comes first, then offsets of 0.4 and 0.2 of the interval, x varying fastest. The
    // nearest-cell test below drops any point that would land in a neighbouring cell.
    for (float fz : {0.0f, -0.4f, 0.4f, -0.2f, 0.2f}) {
      for (float fx : {0.0f, -0.4f, 0.4f, -0.2f, 0.2f}) {
        Vector3 g(centre.x + fx * dx, 0.0f, centre.z + fz * dz);
        if (actors->GetNearestPosIndex(g) != to) continue;
        Vector3 s = cam->WorldToScreenPoint(g);
        if (s.z <= 0.0f) continue;
        Ref<Player> over = FighterAt(Vector2(s.x, s.y));
        if (!over) {
          end = Vector2(s.x, s.y);
          found = true;
          break;
        }
        // Only the first passable point is remembered, and it is used only after all 25 positions
        // have failed to give one free of fighters.
        if (!passable && over->tier != fighter->tier) {
          fallback = Vector2(s.x, s.y);
          passable = true;
        }
      }
      if (found) break;
    }
    if (!found && passable) end = fallback;
    else if (!found) error = "cell " + std::to_string(to) + " is hidden behind a fighter of the same tier";
  }
  fighter->SetPickable(wasEnabled);
  return error;
}

std::string ParseScreenPoint(const std::vector<std::string>& args, Vector2& point) {
  if (args.size() != 3) return "grab needs X Y (screen pixels from the bottom-left)";
  double x = 0, y = 0;
  if (!ParseNumber(args[1], x) || !ParseNumber(args[2], y)) return "X and Y must be numbers";
  // The upper bounds are exclusive: on a screen 1080 wide, x = 1079 is accepted and 1080 is not.
  if (x < 0 || y < 0 || x >= Screen::width() || y >= Screen::height())
    return "the point is off the screen (" + std::to_string(Screen::width()) + " x " +
           std::to_string(Screen::height()) + ")";
  point = Vector2(static_cast<float>(x), static_cast<float>(y));
  return "";
}

int HeldCell() {
  if (!ActorManager::ExistsInstance()) return -1;
  const Ref<Player>& held = ActorManager::Instance()->mergeFrom;
  return held ? held->posIndex : -1;
}

int HelpSlideFrames(double fps) {
  Ref<HowToPlayPanel> help = Help();
  float duration = help && help->pager ? help->pager->duration : 0.0f;
  // Rounds up and adds two frames of margin: 0.25 s at 60 fps gives 15 + 2 = 17. Without a pager
  // the answer is 2.
  return static_cast<int>(std::ceil(duration * fps)) + 2;
}


bool ParseInt(const std::string& s, long long& out) {
  // from_chars takes no leading blank or plus sign and reports overflow as an error; the end check
  // rejects trailing text such as "12x".
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseNumber(const std::string& s, double& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // from_chars also accepts "inf" and "nan", hence the finite check; out may already hold such a
  // value when this returns false.
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

int ParseHostSdk(const std::string& s) {
  long long n = 0;
  if (!ParseInt(s, n) || n < 1 || n > 99)
    throw std::invalid_argument("--host-sdk needs an OS level from 1 to 99, not " + s);
  return static_cast<int>(n);
}

std::array<float, 4> ParseSafeArea(const std::string& s) {
  std::array<float, 4> out{};
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    // The last piece takes all the remaining text, so a fifth value leaves a comma in it and fails
    // to parse. A missing comma gives npos, which is tested before substr uses it.
    const std::size_t end = i < 3 ? s.find(',', at) : s.size();
    double v = 0;
    if (end == std::string::npos || !ParseNumber(s.substr(at, end - at), v) || v < 0 || v > 100000)
      throw std::invalid_argument("--safe-area needs LEFT,TOP,RIGHT,BOTTOM in pixels (e.g. 0,88,0,68), not " + s);
    out[i] = static_cast<float>(v);
    at = end + 1;
  }
  return out;
}

void ApplySafeArea(const std::optional<std::array<float, 4>>& insets) {
  if (!insets) return;
  const auto& i = *insets;
  try {
    Screen::SetSafeAreaInsets(i[0], i[1], i[2], i[3]);
  } catch (const std::invalid_argument& e) {
    // Rethrown with the option's name in front, so the message tells which argument was wrong.
    throw std::invalid_argument(std::string("--safe-area: ") + e.what());
  }
}

double Shortest(float f) {
  if (!std::isfinite(f)) return 0.0;
  char buf[64];
  // Without a precision, to_chars writes the fewest digits that read back as the same float;
  // parsing that text as a double gives the value to print.
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  double d = 0.0;
  std::from_chars(buf, r.ptr, d);
  return d;
}

Json PresentationState() {
  Json pres = Json::object();
  pres["fade"] = FadeManager::ExistsInstance() ? Shortest(FadeManager::Instance()->fadeAlpha) : 0.0;
  pres["renderScale"] = Shortest(Screen::renderScale());
  const Rect safe = Screen::safeArea();
  pres["safeArea"] =
      Json::array({Shortest(safe.x), Shortest(safe.y), Shortest(safe.width), Shortest(safe.height)});
  pres["backStack"] =
      BackButtonManager::ExistsInstance() ? BackButtonManager::Instance()->depth() : 0;
  // Only active objects are found by name.
  pres["quitAsked"] = static_cast<bool>(GameObject::Find(ScenePresentation::kQuitPanel));
  return pres;
}

std::vector<std::string> Split(std::string_view line) {
  std::vector<std::string> words;
  // Runs of blanks count as one separator and a blank line gives no words; quotes have no special
  // meaning.
  std::istringstream ss{std::string(line)};
  for (std::string w; ss >> w;) words.push_back(w);
  return words;
}

MainSceneOptions PrepareMainScene(const std::string& dataDir, std::optional<int> seed,
                                  const std::string& sceneFile, std::optional<GameMode> mode) {
  // The directory and seed are applied before the data is read, so they stay in force even if
  // LoadData throws.
  if (!dataDir.empty()) DataPath::SetOverride(dataDir);
  if (seed) Random::InitState(*seed);
  MainSceneOptions scene;
  scene.data = MainScene::LoadData(sceneFile.empty() ? MainScene::DefaultDataFile() : sceneFile);
  scene.modeOverride = mode;
  return scene;
}

void LoadMainScene(MainSceneOptions scene) {
  AnalyticsServices::SetEventFile("analytics.jsonl");
  // The save files catch up with their journals a quiet second after the last save.
  PomeloStorageManager::CheckpointWhenQuiet(std::chrono::milliseconds(1000));
  InitializeEngineSettings::Initialize();
  // The options are handed over before the load by name; scene is moved from and must not be used
  // afterwards.
  MainScene::Register(std::move(scene));
  SceneManager::LoadScene(MainScene::kName);
  // A failed build is recorded by MainScene, so it has to be asked for after the load and thrown
  // here to reach the caller.
  if (const auto& error = MainScene::LastBuildError()) throw *error;
}

}  // namespace tl::driver
