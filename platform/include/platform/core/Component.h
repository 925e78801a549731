#pragma once
// A part of a game object. Components are created only through GameObject::AddComponent.
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Object.h"

namespace tl {

class MonoBehaviour;

namespace detail {
enum PhaseBits : unsigned {
  kPhaseUpdate = 1u << 0,
  kPhaseLateUpdate = 1u << 1,
  kPhaseFixedUpdate = 1u << 2,
  kPhaseOnGUI = 1u << 3,
};

// What the engine needs to know of a component type: how to copy it and which per-frame
// callbacks it overrides (only those are called every frame).
struct ComponentTypeInfo {
  Component* (*clone)(const Component&);  // nullptr when the type cannot be copied
  unsigned phaseMask;
  // Remembered answers to "is this type a T?" for the types looked up on it, so that component
  // lookups need a dynamic_cast only the first time (the engine runs on one thread).
  struct CastAnswer {
    const void* key;
    bool is;
  };
  mutable CastAnswer casts[12]{};
  mutable unsigned castCount = 0;
  // 1: it is, 0: it is not, -1: not known yet.
  int KnownCast(const void* key) const noexcept {
    for (unsigned i = 0; i < castCount; ++i)
      if (casts[i].key == key) return casts[i].is ? 1 : 0;
    return -1;
  }
  void RememberCast(const void* key, bool is) const noexcept {
    if (castCount < sizeof(casts) / sizeof(casts[0])) casts[castCount++] = {key, is};
  }
};

template <class T>
inline constexpr char kCastKey = 0;  // one address per type

template <class T, class Fn>
constexpr bool OverridesCallback(Fn) {
  // A callback that T inherits unchanged from MonoBehaviour has MonoBehaviour's member type.
  return !std::is_same_v<Fn, void (MonoBehaviour::*)()>;
}

template <class T>
constexpr unsigned PhaseMaskOf() {
  if constexpr (!std::is_base_of_v<MonoBehaviour, T>) {
    return 0;
  } else {
    unsigned m = 0;
    // A callback that is not reachable from here (private or overloaded) counts as overridden.
    if constexpr (requires { &T::Update; }) {
      if (OverridesCallback<T>(&T::Update)) m |= kPhaseUpdate;
    } else {
      m |= kPhaseUpdate;
    }
    if constexpr (requires { &T::LateUpdate; }) {
      if (OverridesCallback<T>(&T::LateUpdate)) m |= kPhaseLateUpdate;
    } else {
      m |= kPhaseLateUpdate;
    }
    if constexpr (requires { &T::FixedUpdate; }) {
      if (OverridesCallback<T>(&T::FixedUpdate)) m |= kPhaseFixedUpdate;
    } else {
      m |= kPhaseFixedUpdate;
    }
    if constexpr (requires { &T::OnGUI; }) {
      if (OverridesCallback<T>(&T::OnGUI)) m |= kPhaseOnGUI;
    } else {
      m |= kPhaseOnGUI;
    }
    return m;
  }
}

template <class T>
Component* CloneComponent(const Component& c) {
  return new T(static_cast<const T&>(c));
}

template <class T>
constexpr Component* (*CloneFunctionOf())(const Component&) {
  if constexpr (std::is_copy_constructible_v<T>)
    return &CloneComponent<T>;
  else
    return nullptr;
}

template <class T>
const ComponentTypeInfo& ComponentTypeInfoFor() {
  static const ComponentTypeInfo info{CloneFunctionOf<T>(), PhaseMaskOf<T>()};
  return info;
}
}  // namespace detail

class Component : public Object {
 public:
  Component();
  Component(const Component& other);
  ~Component() override;

  const std::string& name() const override;
  void set_name(std::string name) override;

  Ref<GameObject> gameObject() const;
  Ref<Transform> transform() const;
  // Raw access for hot paths; valid while this component lives.
  GameObject* gameObjectPtr() const noexcept { return gameObject_; }
  const detail::ComponentTypeInfo* typeInfo() const noexcept { return typeInfo_; }

  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  // Shortcuts to the same lookups on the game object.
  template <class T>
  Ref<T> GetComponent() const;
  template <class T>
  bool TryGetComponent(Ref<T>& out) const;
  template <class T>
  std::vector<Ref<T>> GetComponents() const;
  template <class T>
  Ref<T> GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  Ref<T> GetComponentInParent(bool includeInactive = false) const;
  template <class T>
  std::vector<Ref<T>> GetComponentsInParent(bool includeInactive = false) const;

 private:
  friend struct detail::EngineAccess;
  friend class GameObject;
  GameObject* gameObject_ = nullptr;
  const detail::ComponentTypeInfo* typeInfo_ = nullptr;
};

namespace detail {
// dynamic_cast of a component, answered from its type's memory after the first time.
template <class T>
T* ComponentCast(Component* c) {
  if constexpr (std::is_same_v<T, Component>) {
    return c;
  } else {
    const ComponentTypeInfo* info = c->typeInfo();
    int known = info ? info->KnownCast(&kCastKey<T>) : -1;
    if (known == 0) return nullptr;
    if constexpr (std::is_base_of_v<Component, T>)
      if (known == 1) return static_cast<T*>(c);
    T* t = dynamic_cast<T*>(c);
    if (info && known < 0) info->RememberCast(&kCastKey<T>, t != nullptr);
    return t;
  }
}
}  // namespace detail

}  // namespace tl

#include "platform/core/GameObject.h"
