/*
 * Loads the asset catalogue once per process, registers the DontDestroyObject template with it and
 * picks the music path for a game mode.
 */
#include "scene/GameAssets.h"

#include <sstream>

#include "platform/assets/AssetCatalogue.h"
#include "platform/core/Debug.h"
#include "scene/DontDestroyObject.h"

#ifndef TIERLANE_ASSET_CATALOGUE
#define TIERLANE_ASSET_CATALOGUE "assets/catalogue.json"
#endif
#ifndef TIERLANE_ASSET_ROOTS
#define TIERLANE_ASSET_ROOTS "assets"
#endif

namespace tl {

void GameAssets::Setup() {
  static bool loaded = false;
  if (!loaded) {
    // Set before the attempt, so a failed load is logged once and later calls do not retry it.
    loaded = true;
    std::istringstream roots(TIERLANE_ASSET_ROOTS);
    // Roots are split at colons; "a::b" gives "a" and "b".
    for (std::string r; std::getline(roots, r, ':');)
      if (!r.empty()) AssetCatalogue::AddSearchRoot(r);
    try {
      AssetCatalogue::Load(TIERLANE_ASSET_CATALOGUE);
    } catch (const std::exception& e) {
      Debug::LogError(e.what());
    }
  }
  AssetCatalogue::Register(DontDestroyObject::kName, Ref<Object>(DontDestroyObject::Template()));
}

std::string GameAssets::ModeMusic(GameMode mode) {
  return mode == GameMode::Gunner ? "Sounds/BGM/gunner" : "Sounds/BGM/warrior";
}

}  // namespace tl
