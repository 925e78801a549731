#pragma once
// Base of everything the engine owns: game objects, components and engine assets.
#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace tl {

class GameObject;
class Component;
class Transform;

namespace detail {
struct EngineAccess;
// Calls `visit` for each component of the loaded scenes in scene order (objects in creation
// order, components in order on each object); stops when `visit` returns false.
void VisitSceneComponents(bool includeInactive, const std::function<bool(Component*)>& visit);
// Readable type name: the C++ name without the leading "tl::" and anonymous namespaces, with
// "::" written as ".".
std::string TypeNameOf(const std::type_info& type);
}  // namespace detail

// The readable type name of T, as used in log lines ("StageManager" for tl::StageManager).
template <class T>
const std::string& TypeNameOf() {
  static const std::string name = detail::TypeNameOf(typeid(T));
  return name;
}

class Object {
 public:
  Object();
  explicit Object(std::string name);
  // Copying gives a new object with the same name; during Instantiate the copy takes the
  // control block prepared for it, so handles inside the copied tree lead to it.
  Object(const Object& other);
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  // A component's name is its game object's name.
  virtual const std::string& name() const { return name_; }
  virtual void set_name(std::string name) { name_ = std::move(name); }
  int GetInstanceID() const { return instanceId_; }
  // Readable name of the dynamic type (see TypeNameOf).
  virtual std::string TypeName() const;
  std::string ToString() const;

  // How many objects have been destroyed so far: a holder of plain pointers to objects (beside
  // their handles) can trust them without looking at the handles while this has not changed.
  static std::uint64_t DestroyedCount() noexcept {
    return destroyedCount_.load(std::memory_order_relaxed);
  }

  // Copies of a template tree. The root copy is named "<name>(Clone)"; every handle inside the
  // copy that led into the template tree leads to the matching copy.
  static Ref<GameObject> Instantiate(const Ref<GameObject>& original);
  // Under `parent`; keeps the template's local placement unless instantiateInWorldSpace.
  static Ref<GameObject> Instantiate(const Ref<GameObject>& original, const Ref<Transform>& parent,
                                     bool instantiateInWorldSpace = false);
  static Ref<GameObject> Instantiate(const Ref<GameObject>& original, Vector3 position,
                                     Quaternion rotation);
  // World position and rotation, under `parent`.
  static Ref<GameObject> Instantiate(const Ref<GameObject>& original, Vector3 position,
                                     Quaternion rotation, const Ref<Transform>& parent);
  // Copies the component's game object and returns the copy's matching component.
  template <class T>
    requires std::derived_from<T, Component>
  static Ref<T> Instantiate(const Ref<T>& original);
  template <class T>
    requires std::derived_from<T, Component>
  static Ref<T> Instantiate(const Ref<T>& original, const Ref<Transform>& parent,
                            bool instantiateInWorldSpace = false);
  template <class T>
    requires std::derived_from<T, Component>
  static Ref<T> Instantiate(const Ref<T>& original, Vector3 position, Quaternion rotation);
  template <class T>
    requires std::derived_from<T, Component>
  static Ref<T> Instantiate(const Ref<T>& original, Vector3 position, Quaternion rotation,
                            const Ref<Transform>& parent);

  // Destroys a game object (with its children), a component, or an engine asset at the end of
  // the current frame, or `delaySeconds` of scaled time later. Null handles are ignored.
  static void Destroy(const Ref<Object>& obj, float delaySeconds = 0.0f);
  // Destroys at once (OnDisable and OnDestroy run inside this call).
  static void DestroyImmediate(const Ref<Object>& obj);
  // Keeps the root of the given object (or of a component's object) alive across scene loads.
  static void DontDestroyOnLoad(const Ref<Object>& obj);

  // Components on active objects of the loaded scenes (inactive ones too when asked).
  template <class T>
  static Ref<T> FindObjectOfType(bool includeInactive = false);
  template <class T>
  static std::vector<Ref<T>> FindObjectsOfType(bool includeInactive = false);

  // Engine-owned objects that are neither game objects nor components (materials, clips, …):
  // created here, freed by Destroy or when the engine is reset. Scene loads keep them.
  template <class T, class... Args>
    requires std::derived_from<T, Object>
  static Ref<T> CreateInstance(Args&&... args) {
    auto p = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = p.get();
    AdoptAsset(std::move(p));
    return Ref<T>(raw);
  }

 protected:
  // Plain objects that can be instantiated return a copy of themselves here.
  virtual std::unique_ptr<Object> CloneObject() const { return nullptr; }

 private:
  friend struct detail::EngineAccess;
  friend detail::RefBlock* detail::BlockOf(const Object* o) noexcept;
  static void AdoptAsset(std::unique_ptr<Object> obj);
  static Ref<Component> InstantiateComponent(const Ref<Component>& original, const Vector3* position,
                                             const Quaternion* rotation, const Ref<Transform>* parent,
                                             bool worldSpace);

  std::string name_;
  detail::RefBlock* block_;
  int instanceId_;
  static inline std::atomic<std::uint64_t> destroyedCount_{0};
};

namespace detail {
inline RefBlock* BlockOf(const Object* o) noexcept { return o->block_; }
}  // namespace detail

template <class T>
  requires std::derived_from<T, Component>
Ref<T> Object::Instantiate(const Ref<T>& original) {
  return StaticCast<T>(InstantiateComponent(original, nullptr, nullptr, nullptr, false));
}
template <class T>
  requires std::derived_from<T, Component>
Ref<T> Object::Instantiate(const Ref<T>& original, const Ref<Transform>& parent,
                           bool instantiateInWorldSpace) {
  return StaticCast<T>(
      InstantiateComponent(original, nullptr, nullptr, &parent, instantiateInWorldSpace));
}
template <class T>
  requires std::derived_from<T, Component>
Ref<T> Object::Instantiate(const Ref<T>& original, Vector3 position, Quaternion rotation) {
  return StaticCast<T>(InstantiateComponent(original, &position, &rotation, nullptr, true));
}
template <class T>
  requires std::derived_from<T, Component>
Ref<T> Object::Instantiate(const Ref<T>& original, Vector3 position, Quaternion rotation,
                           const Ref<Transform>& parent) {
  return StaticCast<T>(InstantiateComponent(original, &position, &rotation, &parent, true));
}

template <class T>
Ref<T> Object::FindObjectOfType(bool includeInactive) {
  Ref<T> found;
  detail::VisitSceneComponents(includeInactive, [&](Component* c) {
    if (T* t = dynamic_cast<T*>(c)) {
      found = Ref<T>(t);
      return false;
    }
    return true;
  });
  return found;
}

template <class T>
std::vector<Ref<T>> Object::FindObjectsOfType(bool includeInactive) {
  std::vector<Ref<T>> found;
  detail::VisitSceneComponents(includeInactive, [&](Component* c) {
    if (T* t = dynamic_cast<T*>(c)) found.emplace_back(t);
    return true;
  });
  return found;
}

}  // namespace tl
