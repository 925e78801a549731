#pragma once
// Built-in resources of a named bundle, under "AssetBundle/<bundle>/<name>": a catalogue address
// of that path, else a file of that path under the asset folders (".png" for sprites and
// textures, ".wav" or ".ogg" for clips, ".json" or ".txt" for texts). None when there is none.
#include <string>

#include "assets/StaticAssetLoader.h"
#include "util/SceneSingleton.h"

namespace tl {

class AssetLoader {
 public:
  explicit AssetLoader(std::string assetBundleName) : assetBundleName(std::move(assetBundleName)) {}

  static std::string ResourcePath(const std::string& bundle, const std::string& asset);

  template <class T>
  AssetPtr<T> LoadAsset(const std::string& assetName) const {
    std::string path = ResourcePath(assetBundleName, assetName);
    if (!Resolve(path, AssetCatalogue::TypeNameFor<T>())) return {};
    return StaticAssetLoader::Load<T>(path);
  }

  const std::string assetBundleName;

 private:
  static bool Resolve(const std::string& path, const std::string& type);
};

class AssetBundleManager : public SceneSingleton<AssetBundleManager> {
 public:
  template <class Action>
  void LoadAsset(const std::string& assetBundleName, Action&& action) {
    action(AssetLoader(assetBundleName));
  }
};

}  // namespace tl
