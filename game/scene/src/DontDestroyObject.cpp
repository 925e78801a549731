/*
 * Makes, once, a lasting inactive template that carries the sound and vibration managers; Create
 * runs the engine settings' initialization first and then looks the object up by name.
 */
#include "scene/DontDestroyObject.h"

#include "flow/InitializeEngineSettings.h"
#include "sound/SoundManager.h"
#include "sound/VibrationManager.h"

namespace tl {

Ref<GameObject> DontDestroyObject::Template() {
  static Ref<GameObject> made;
  if (made) return made;
  made = GameObject::Create(std::string(kName) + "Template");
  made->SetActive(false);
  Object::DontDestroyOnLoad(Ref<Object>(made));
  made->AddComponent<SoundManager>();
  made->AddComponent<VibrationManager>();
  return made;
}

Ref<GameObject> DontDestroyObject::Create() {
  InitializeEngineSettings::Initialize();
  return GameObject::Find(kName);
}

}  // namespace tl
