/*
 * Keeps named scene builders and routes load requests to them. A load asked for during a frame is
 * parked as pending, while one asked for outside a frame is applied at once. Unknown names and
 * requests during shutdown leave the current scene alone.
 */
#include "platform/core/SceneManager.h"

#include "EngineImpl.h"
#include "platform/core/Debug.h"

namespace tl {

using detail::EngineAccess;

void SceneManager::RegisterScene(std::string name, Builder builder) {
  EngineAccess::E().scenes[std::move(name)] = std::move(builder);
}

bool SceneManager::HasScene(std::string_view name) {
  auto& s = EngineAccess::E().scenes;
  return s.find(name) != s.end();
}

void SceneManager::LoadScene(std::string name) {
  auto& e = EngineAccess::E();
  if (e.shuttingDown) return;
  if (e.scenes.find(name) == e.scenes.end()) {
    Debug::LogError("Scene '" + name + "' couldn't be loaded because it has not been registered");
    return;
  }
  // A later request in the same frame replaces the earlier one.
  if (e.inFrame)
    e.pendingScene = std::move(name);
  else
    EngineAccess::ApplySceneLoad(name);
}

Scene SceneManager::GetActiveScene() {
  auto& e = EngineAccess::E();
  return Scene{e.activeScene, e.sceneLoaded};
}

bool SceneManager::IsLoadPending() { return EngineAccess::E().pendingScene.has_value(); }

}  // namespace tl
