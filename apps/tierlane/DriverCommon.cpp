#include "DriverCommon.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/storage/DataPath.h"
#include "flow/AnalyticsServices.h"
#include "flow/InitializeEngineSettings.h"
#include "platform/core/GameObject.h"
#include "scene/HowToPlayPanel.h"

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
