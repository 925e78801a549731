#include "DriverCommon.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/render/Screen.h"
#include "platform/storage/DataPath.h"
#include "flow/AnalyticsServices.h"
#include "flow/InitializeEngineSettings.h"
#include "presentation/BackButtonManager.h"
#include "presentation/FadeManager.h"
#include "scene/HowToPlayPanel.h"
#include "scene/ScenePresentation.h"

namespace tl::driver {

namespace {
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

int HelpSlideFrames(double fps) {
  Ref<HowToPlayPanel> help = Help();
  float duration = help && help->pager ? help->pager->duration : 0.0f;
  return static_cast<int>(std::ceil(duration * fps)) + 2;
}


bool ParseInt(const std::string& s, long long& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseNumber(const std::string& s, double& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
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
    throw std::invalid_argument(std::string("--safe-area: ") + e.what());
  }
}

namespace {
// A 32-bit float as the double that prints as its shortest decimal form.
double Shortest(float f) {
  if (!std::isfinite(f)) return 0.0;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  double d = 0.0;
  std::from_chars(buf, r.ptr, d);
  return d;
}
}  // namespace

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
  std::istringstream ss{std::string(line)};
  for (std::string w; ss >> w;) words.push_back(w);
  return words;
}

MainSceneOptions PrepareMainScene(const std::string& dataDir, std::optional<int> seed,
                                  const std::string& sceneFile, std::optional<GameMode> mode) {
  if (!dataDir.empty()) DataPath::SetOverride(dataDir);
  if (seed) Random::InitState(*seed);
  MainSceneOptions scene;
  scene.data = MainScene::LoadData(sceneFile.empty() ? MainScene::DefaultDataFile() : sceneFile);
  scene.modeOverride = mode;
  return scene;
}

void LoadMainScene(MainSceneOptions scene) {
  AnalyticsServices::SetEventFile("analytics.jsonl");
  InitializeEngineSettings::Initialize();
  MainScene::Register(std::move(scene));
  SceneManager::LoadScene(MainScene::kName);
  if (const auto& error = MainScene::LastBuildError()) throw *error;
}

}  // namespace tl::driver
