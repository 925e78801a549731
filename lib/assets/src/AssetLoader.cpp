/*
 * Builds bundle paths and makes sure the catalogue knows one before it is loaded, registering a
 * matching file on first use.
 */
#include "assets/AssetLoader.h"

#include <filesystem>

namespace tl {

std::string AssetLoader::ResourcePath(const std::string& bundle, const std::string& asset) {
  return "AssetBundle/" + bundle + "/" + asset;
}

bool AssetLoader::Resolve(const std::string& path, const std::string& type) {
  if (AssetCatalogue::Contains(path)) return true;
  // Such a path could climb out of the search roots; addresses already catalogued are accepted
  // before this test.
  if (path.find("..") != std::string::npos) return false;
  std::vector<std::string> exts;
  if (type == "Sprite" || type == "Texture2D") exts = {".png"};
  else if (type == "AudioClip") exts = {".wav", ".ogg"};
  else if (type == "TextAsset") exts = {".json", ".txt"};
  else return false;
  for (const auto& root : AssetCatalogue::searchRoots()) {
    for (const auto& e : exts) {
      std::error_code ec;
      // The first match wins: ".wav" beats ".ogg" within one root, but an earlier root beats both.
      if (std::filesystem::is_regular_file(root + "/" + path + e, ec))
        return AssetCatalogue::AddFile(path, type, path + e) || AssetCatalogue::Contains(path);
    }
  }
  return false;
}

}  // namespace tl
