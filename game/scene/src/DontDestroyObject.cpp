#include "scene/DontDestroyObject.h"

#include "platform/core/Application.h"
#include "platform/input/Input.h"

namespace tl {

Ref<GameObject> DontDestroyObject::Create() {
  if (Ref<GameObject> existing = GameObject::Find(kName)) return existing;
  Ref<GameObject> go = GameObject::Create(kName);
  Object::DontDestroyOnLoad(Ref<Object>(go));
  Application::SetTargetFrameRate(60);
  Input::multiTouchEnabled = false;
  return go;
}

}  // namespace tl
