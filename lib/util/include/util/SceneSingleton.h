#pragma once
// Base of manager components of which the loaded scenes keep one live instance, reached through
// T::Instance(). The instance is found lazily by a scene search and forgotten when destroyed;
// nothing is created here and nothing is kept alive across scene loads.
//
// The name in the error line is TypeNameOf<T>(): the C++ class name without the leading "tl::"
// namespace ("StageManager is nothing." for tl::StageManager).
#include "platform/core/Debug.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace tl {

template <class T>
class SceneSingleton : public MonoBehaviour {
 public:
  // The live instance (found by a scene search when none is held); logs
  // "<type name> is nothing." as an error and returns an empty handle when there is none.
  static Ref<T> Instance() {
    FindInstance();
    if (!instance) {
      Debug::LogError(TypeNameOf<T>() + " is nothing.");
      return {};
    }
    return instance;
  }

  // Whether a live instance exists (searching when none is held); never logs.
  static bool ExistsInstance() {
    FindInstance();
    return static_cast<bool>(instance);
  }

  // Destruction hook: forgets this component when it is the held instance. Subclasses that
  // override OnDestroy call this.
  void OnDestroy() override {
    if (instance.ObjectPtr() == static_cast<Object*>(this)) instance = nullptr;
  }

 protected:
  // For a subclass's Awake: destroys this component (not its object) and returns true when it
  // is not the instance; false when it is.
  bool CheckInstance() {
    Ref<T> current = Instance();
    if (current.ObjectPtr() == static_cast<Object*>(this)) return false;
    Object::Destroy(Ref<Object>(this));
    return true;
  }

 private:
  static void FindInstance() {
    if (!instance) instance = Object::FindObjectOfType<T>();
  }

  static inline Ref<T> instance;
};

}  // namespace tl
