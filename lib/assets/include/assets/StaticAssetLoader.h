#pragma once
// Loads by address through the asset catalogue, waited for inside the call. The static loads
// release the load before returning (the asset stays valid until the end of the frame); the
// bound loads keep it until their bind target is destroyed. A load that fails logs an error
// naming the address and the reason, and gives none.
#include <memory>
#include <string>
#include <type_traits>

#include "platform/assets/AssetCatalogue.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"

namespace tl {

// Engine objects come back as checked handles, shared values (textures, sprites) as shared
// pointers.
template <class T>
using AssetPtr = std::conditional_t<std::is_base_of_v<Object, T>, Ref<T>, std::shared_ptr<T>>;

namespace detail {
template <class T>
AssetPtr<T> AssetAs(AssetHandle& h) {
  if (!h.WaitForCompletion()) {
    Debug::LogError("Asset load failed: " + h.error());
    return {};
  }
  const AssetValue& v = h.Result();
  if constexpr (std::is_base_of_v<Object, T>) {
    Ref<T> r = DynamicCast<T>(v.object);
    if (!r) Debug::LogError("Asset load failed: the asset at address \"" + h.address() + "\" is not a " +
                            AssetCatalogue::TypeNameFor<T>());
    return r;
  } else {
    if (!v.shared || !v.type || *v.type != typeid(T)) {
      Debug::LogError("Asset load failed: the asset at address \"" + h.address() + "\" is not a " +
                      AssetCatalogue::TypeNameFor<T>());
      return {};
    }
    return std::static_pointer_cast<T>(v.shared);
  }
}

template <class T>
AssetPtr<T> LoadBound(const std::string& address, const Ref<GameObject>& target) {
  AssetHandle h = AssetCatalogue::LoadAssetAsync(address, AssetCatalogue::TypeNameFor<T>());
  AssetCatalogue::Bind(h, target);
  if (!target) h.Release();
  return AssetAs<T>(h);
}

template <class T>
Ref<T> ComponentOf(const Ref<GameObject>& go) {
  return go ? go->GetComponent<T>() : Ref<T>();
}
}  // namespace detail

class StaticAssetLoader {
 public:
  template <class T>
  static AssetPtr<T> Load(const std::string& address) {
    AssetHandle h = AssetCatalogue::LoadAssetAsync(address, AssetCatalogue::TypeNameFor<T>());
    AssetPtr<T> r = detail::AssetAs<T>(h);
    h.Release();
    return r;
  }
  template <class T>
  static AssetPtr<T> Load(const AssetReference& assetReference) {
    return Load<T>(assetReference.RuntimeKey);
  }
  // The template's own component T (not a copy); none when it has none.
  template <class T>
  static Ref<T> LoadComponent(const std::string& address) {
    return detail::ComponentOf<T>(Load<GameObject>(address));
  }
};

class BoundAssetLoader {
 public:
  explicit BoundAssetLoader(Ref<GameObject> defaultBindTarget)
      : _defaultBindTarget(std::move(defaultBindTarget)) {}

  template <class T>
  AssetPtr<T> Load(const std::string& address, const Ref<GameObject>& bindTarget = {}) const {
    return detail::LoadBound<T>(address, Target(bindTarget));
  }
  template <class T>
  AssetPtr<T> Load(const AssetReference& assetReference, const Ref<GameObject>& bindTarget = {}) const {
    return Load<T>(assetReference.RuntimeKey, bindTarget);
  }
  template <class T>
  Ref<T> LoadComponent(const std::string& address, const Ref<GameObject>& bindTarget = {}) const {
    return detail::ComponentOf<T>(Load<GameObject>(address, bindTarget));
  }

 private:
  Ref<GameObject> Target(const Ref<GameObject>& bindTarget) const {
    return bindTarget ? bindTarget : _defaultBindTarget;
  }
  const Ref<GameObject> _defaultBindTarget;
};

// Loads bound to the object that carries the component.
class ComponentAssetExtensions {
 public:
  template <class T>
  static AssetPtr<T> LoadAsset(const Component& behaviour, const std::string& address) {
    return detail::LoadBound<T>(address, behaviour.gameObject());
  }
  template <class T>
  static AssetPtr<T> LoadAsset(const Component& behaviour, const AssetReference& assetReference) {
    return LoadAsset<T>(behaviour, assetReference.RuntimeKey);
  }
  template <class T>
  static Ref<T> LoadComponent(const Component& behaviour, const std::string& address) {
    return detail::ComponentOf<T>(LoadAsset<GameObject>(behaviour, address));
  }
};

// Loads bound to the object itself.
class ObjectAssetExtensions {
 public:
  template <class T>
  static AssetPtr<T> LoadAsset(const Ref<GameObject>& target, const std::string& address) {
    return detail::LoadBound<T>(address, target);
  }
  template <class T>
  static AssetPtr<T> LoadAsset(const Ref<GameObject>& target, const AssetReference& assetReference) {
    return LoadAsset<T>(target, assetReference.RuntimeKey);
  }
  template <class T>
  static Ref<T> LoadComponent(const Ref<GameObject>& target, const std::string& address) {
    return detail::ComponentOf<T>(LoadAsset<GameObject>(target, address));
  }
};

}  // namespace tl
