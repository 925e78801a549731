#pragma once
// A scene object: name, active flag, layer, tag, a Transform and components.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace tl {

enum class PrimitiveType;  // platform/render/Mesh.h

class GameObject final : public Object {
 public:
  // Creates an active object at the origin of the loaded scene (under no parent).
  static Ref<GameObject> Create(std::string name = "New Game Object");
  // Creates an object and adds the given component types.
  template <class... Ts>
  static Ref<GameObject> CreateWith(std::string name) {
    Ref<GameObject> go = Create(std::move(name));
    (go->AddComponent<Ts>(), ...);
    return go;
  }
  // First active object with this name, or a path "a/b/c" from a root.
  static Ref<GameObject> Find(std::string_view name);
  static Ref<GameObject> FindWithTag(std::string_view tag);
  // An object with a mesh filter, a mesh renderer and a matching collider (platform/render/Mesh.h).
  static Ref<GameObject> CreatePrimitive(PrimitiveType type);

  ~GameObject() override;

  Ref<Transform> transform() const;
  Transform* transformPtr() const noexcept { return transform_; }

  // Activation: OnEnable/OnDisable follow activeInHierarchy; deactivation stops the tasks of
  // the components below.
  void SetActive(bool value);
  bool activeSelf() const noexcept { return activeSelf_; }
  bool activeInHierarchy() const noexcept { return activeInHierarchy_; }

  int layer() const noexcept { return layer_; }
  void set_layer(int layer);  // 0 ... 31
  const std::string& tag() const noexcept { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const noexcept { return tag_ == tag; }

  // True once marked to survive scene loads (DontDestroyOnLoad on its root).
  bool IsPersistent() const;

  // Adds a component. On an active object Awake and OnEnable run inside this call; Start runs
  // at the beginning of the next frame.
  template <class T, class... Args>
  Ref<T> AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    static_assert(!std::is_same_v<T, Transform>, "every object already has its Transform");
    auto p = std::make_unique<T>(std::forward<Args>(args)...);
    Ref<T> ref(p.get());
    AttachComponent(std::move(p), &detail::ComponentTypeInfoFor<T>());
    return ref;
  }

  template <class T>
  Ref<T> GetComponent() const {
    for (const auto& c : components_)
      if (T* t = detail::ComponentCast<T>(c.get())) return Ref<T>(t);
    return {};
  }
  template <class T>
  bool TryGetComponent(Ref<T>& out) const {
    out = GetComponent<T>();
    return static_cast<bool>(out);
  }
  template <class T>
  std::vector<Ref<T>> GetComponents() const {
    std::vector<Ref<T>> r;
    for (const auto& c : components_)
      if (T* t = detail::ComponentCast<T>(c.get())) r.emplace_back(t);
    return r;
  }
  // This object and its descendants, depth first; inactive objects only when asked.
  template <class T>
  Ref<T> GetComponentInChildren(bool includeInactive = false) const {
    Ref<T> found;
    VisitHierarchy(includeInactive, [&](const GameObject* go) {
      found = go->GetComponent<T>();
      return !found;
    });
    return found;
  }
  template <class T>
  std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<Ref<T>> r;
    VisitHierarchy(includeInactive, [&](const GameObject* go) {
      for (const auto& c : go->components_)
        if (T* t = detail::ComponentCast<T>(c.get())) r.emplace_back(t);
      return true;
    });
    return r;
  }
  // This object and its ancestors, nearest first.
  template <class T>
  Ref<T> GetComponentInParent(bool includeInactive = false) const {
    Ref<T> found;
    VisitAncestors(includeInactive, [&](const GameObject* go) {
      found = go->GetComponent<T>();
      return !found;
    });
    return found;
  }
  template <class T>
  std::vector<Ref<T>> GetComponentsInParent(bool includeInactive = false) const {
    std::vector<Ref<T>> r;
    VisitAncestors(includeInactive, [&](const GameObject* go) {
      for (const auto& c : go->components_)
        if (T* t = detail::ComponentCast<T>(c.get())) r.emplace_back(t);
      return true;
    });
    return r;
  }

  std::size_t componentCount() const noexcept { return components_.size(); }
  Ref<Component> GetComponentAt(std::size_t index) const;  // 0 is the Transform

  // Visitors behind the lookups; `visit` returns false to stop.
  void VisitHierarchy(bool includeInactive,
                      const std::function<bool(const GameObject*)>& visit) const;
  void VisitAncestors(bool includeInactive,
                      const std::function<bool(const GameObject*)>& visit) const;

 private:
  friend struct detail::EngineAccess;
  explicit GameObject(std::string name);
  GameObject(const GameObject& other);  // Instantiate only: copies flags, not components
  void AttachComponent(std::unique_ptr<Component> c, const detail::ComponentTypeInfo* info);

  std::vector<std::unique_ptr<Component>> components_;
  Transform* transform_ = nullptr;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool persistent_ = false;
  bool destroying_ = false;  // being destroyed: callbacks running, lookups skip it
  int sceneIndex_ = -1;  // position in the engine's object list
};

template <class T>
Ref<T> Component::GetComponent() const {
  return gameObject_ ? gameObject_->GetComponent<T>() : Ref<T>();
}
template <class T>
bool Component::TryGetComponent(Ref<T>& out) const {
  out = GetComponent<T>();
  return static_cast<bool>(out);
}
template <class T>
std::vector<Ref<T>> Component::GetComponents() const {
  return gameObject_ ? gameObject_->GetComponents<T>() : std::vector<Ref<T>>();
}
template <class T>
Ref<T> Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_ ? gameObject_->GetComponentInChildren<T>(includeInactive) : Ref<T>();
}
template <class T>
std::vector<Ref<T>> Component::GetComponentsInChildren(bool includeInactive) const {
  return gameObject_ ? gameObject_->GetComponentsInChildren<T>(includeInactive)
                     : std::vector<Ref<T>>();
}
template <class T>
Ref<T> Component::GetComponentInParent(bool includeInactive) const {
  return gameObject_ ? gameObject_->GetComponentInParent<T>(includeInactive) : Ref<T>();
}
template <class T>
std::vector<Ref<T>> Component::GetComponentsInParent(bool includeInactive) const {
  return gameObject_ ? gameObject_->GetComponentsInParent<T>(includeInactive)
                     : std::vector<Ref<T>>();
}

}  // namespace tl

#include "platform/core/Transform.h"
