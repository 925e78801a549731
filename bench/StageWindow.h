#pragma once
// The stage with a full grid (tiers 0 to 7 in turn) in a fresh data folder, drawn by a hidden
// 9:16 offscreen window whose frames finish on the GPU, so a frame's drawMs counts the GPU work.
// Shared by the window benchmarks.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "actors/PlayerInfoWrapper.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/render/Screen.h"
#include "platform/sdl2/Sdl2Backend.h"
#include "platform/storage/DataPath.h"
#include "scene/MainScene.h"

namespace tl::bench {

inline constexpr double kFrame = 1.0 / 60.0;

// `name` names the data folder (/dev/shm/tierlane-<name>-<pid>); the scene is stepped
// `settleFrames` frames before it is handed back.
inline std::unique_ptr<Sdl2Backend> OpenStageWindow(const std::string& name, SceneData data,
                                                    int width, int settleFrames) {
  // SDL's offscreen driver (GL over EGL, no display) and no sound device, unless the caller
  // chose others.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  Debug::SetConsoleEnabled(false);
  std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  const std::string dir = base + "/tierlane-" + name + "-" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  DataPath::SetOverride(dir);
  Engine::Reset();
  Screen::Reset();
  PomeloStorageManager::Reset();
  PlayerInfoWrapper w;
  for (int c = 0; c < 15; ++c) w.infos.push_back({c, c % 8});
  PomeloStorageManager::Save(PomeloStorageFilename::Main_Data, "PLAYER_INFO", w);
  PomeloStorageManager::Reset();
  Sdl2Options o;
  o.hidden = true;
  o.audio = false;
  o.finishFrames = true;  // the drawing time runs until the GPU is done
  o.fitToDisplay = false;
  o.width = width;
  o.height = width * 16 / 9;
  auto backend = std::make_unique<Sdl2Backend>(o);
  backend->Open();
  MainScene::Register(MainSceneOptions{std::move(data), std::nullopt});
  SceneManager::LoadScene(MainScene::kName);
  for (int i = 0; i < settleFrames; ++i) backend->StepFixed(kFrame);
  return backend;
}

// Mean drawing time of the next `frames` frames.
inline double MeanDrawMs(Sdl2Backend& backend, int frames) {
  double total = 0;
  for (int i = 0; i < frames; ++i) {
    backend.StepFixed(kFrame);
    total += backend.lastFrame().drawMs;
  }
  return total / frames;
}

}  // namespace tl::bench
