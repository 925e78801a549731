/*
 * On Awake, assigns each pack's sprite to its targets, then makes one copy of each template per
 * parent. The manager runs the lambda inside the call, so holding info by reference is enough. A
 * missing component or needed template throws and ends the remaining work.
 */
#include "assets/AssetBundleLoader.h"

#include <stdexcept>

#include "assets/AssetLoader.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/texture/Sprite.h"
#include "platform/ui/Image.h"

namespace tl {

void AssetBundleLoader::Awake() {
  for (const AssetBundleInfo& info : assetBundleInfos) {
    AssetBundleManager::Instance()->LoadAsset(info.assetBundlePath, [&info](const AssetLoader& loader) {
      for (const AssetBundleLoadPack& pack : info.loadPacks) {
        std::shared_ptr<Sprite> sprite = loader.LoadAsset<Sprite>(pack.assetName);  // none: empty
        for (const Ref<GameObject>& target : pack.targetObjects) {
          if (!target) continue;
          if (pack.targetAssetType == TargetAssetType::WorldSprite) {
            Ref<SpriteRenderer> r = target->GetComponent<SpriteRenderer>();
            if (!r) throw std::runtime_error(target->name() + " has no SpriteRenderer for " + pack.assetName);
            // An empty sprite is assigned too, replacing whatever the target showed.
            r->sprite = sprite;
          } else {
            Ref<Image> image = target->GetComponent<Image>();
            if (!image) throw std::runtime_error(target->name() + " has no Image for " + pack.assetName);
            image->sprite = sprite;
          }
        }
      }
      for (const AssetBundleTemplatePack& pack : info.templatePacks) {
        Ref<GameObject> tmpl = loader.LoadAsset<GameObject>(pack.assetName);
        for (const AssetBundleParentPack& parent : pack.parentPack) {
          // Tested per parent, so a missing template that has no parents raises nothing.
          if (!tmpl) throw std::runtime_error("no template " + AssetLoader::ResourcePath(info.assetBundlePath, pack.assetName));
          Ref<GameObject> copy = Object::Instantiate(tmpl);
          std::string name = copy->name();
          // Removes each "(Clone)", 7 characters long: "Chest(Clone)" becomes "Chest".
          for (auto at = name.find("(Clone)"); at != std::string::npos; at = name.find("(Clone)"))
            name.erase(at, 7);
          copy->set_name(name);
          copy->transform()->SetParent(parent.parent, true);
          // Invoked last, so handlers see the final name and parent.
          parent.callback.Invoke(copy->transform());
        }
      }
    });
  }
}

}  // namespace tl
