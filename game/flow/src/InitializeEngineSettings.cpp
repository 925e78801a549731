/*
 * Copies the persistent object from the asset catalogue and keeps it across scene loads, then sets
 * frame rate and touch, unless such an object already exists.
 */
#include "flow/InitializeEngineSettings.h"

#include "assets/StaticAssetLoader.h"
#include "platform/core/Application.h"
#include "platform/input/Input.h"
#include "scene/DontDestroyObject.h"
#include "scene/GameAssets.h"

namespace tl {

void InitializeEngineSettings::Initialize() {
  if (Ref<GameObject> existing = GameObject::Find(DontDestroyObject::kName); existing && existing->IsPersistent())
    return;
  GameAssets::Setup();
  AssetHandle handle = AssetCatalogue::LoadAssetAsync(DontDestroyObject::kName, "GameObject");
  // Stays null when the load fails; the error is logged and the settings below still apply.
  Ref<GameObject> copy;
  if (handle.WaitForCompletion()) {
    copy = Object::Instantiate(DynamicCast<GameObject>(handle.Result().object));
  } else {
    Debug::LogError("Asset load failed: " + handle.error());
  }
  handle.Release();
  if (copy) {
    copy->set_name(DontDestroyObject::kName);
    Object::DontDestroyOnLoad(Ref<Object>(copy));
    copy->SetActive(true);
  }
  Application::SetTargetFrameRate(60);
  Input::multiTouchEnabled = false;
}

}  // namespace tl
