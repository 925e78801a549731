#pragma once
// Assigns sprites of a bundle to images and sprite renderers and places copies of the bundle's
// templates under their parents, as set in the scene, when the component is created.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Transform.h"

namespace tl {

class AssetBundleLoader : public MonoBehaviour {
 public:
  enum class TargetAssetType { Image = 0, WorldSprite = 1 };

  struct AssetBundleLoadPack {
    std::string assetName;
    std::vector<Ref<GameObject>> targetObjects{Ref<GameObject>()};
    TargetAssetType targetAssetType = TargetAssetType::Image;
  };
  struct CallBackEvent {
    std::vector<std::function<void(Ref<Transform>)>> handlers;
    void Invoke(const Ref<Transform>& t) const {
      for (const auto& h : handlers)
        if (h) h(t);
    }
  };
  struct AssetBundleParentPack {
    Ref<Transform> parent;
    CallBackEvent callback;
  };
  struct AssetBundleTemplatePack {
    std::string assetName;
    std::vector<AssetBundleParentPack> parentPack;
  };
  struct AssetBundleInfo {
    std::string assetBundlePath;
    std::vector<AssetBundleLoadPack> loadPacks{AssetBundleLoadPack{}};
    std::vector<AssetBundleTemplatePack> templatePacks;
  };

  void Awake() override;

  std::vector<AssetBundleInfo> assetBundleInfos{AssetBundleInfo{}};
};

}  // namespace tl
