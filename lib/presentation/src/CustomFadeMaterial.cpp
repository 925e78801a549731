/*
 * Cross-fades a picture by raising _TexLerp to 1 while _MainTex holds the old texture and _SubTex
 * the new one. Change starts the blend and keeps its ending in changeCallback, which makes the new
 * texture the main one, resets the lerp and calls the caller. ChangeImmidiate drops a pending
 * ending, while OnDisable runs it.
 */
#include "presentation/CustomFadeMaterial.h"

#include <algorithm>

#include "platform/render/Shader.h"
#include "platform/ui/Image.h"
#include "util/DeferredCalls.h"

namespace tl {
namespace {

std::shared_ptr<Texture> TextureOf(const std::shared_ptr<Sprite>& sprite) {
  return sprite ? sprite->texture() : nullptr;
}

}  // namespace

void CustomFadeMaterial::Awake() {
  material_TexLerp = Shader::PropertyToID("_TexLerp");
  if (Ref<Image> image = GetComponent<Image>()) {
    if (!image->material)
      image->material = Material::Create("TexLerp", Shader::Find("Sprites/TexLerp"));
    material = image->material;
  }
  // With both components present the sprite renderer's material replaces the image's.
  if (Ref<SpriteRenderer> r = GetComponent<SpriteRenderer>()) {
    spriteRenderer = r;
    material = r->material();
  }
}

void CustomFadeMaterial::StopBlend() {
  if (blendTask) StopCoroutine(blendTask);
  blendTask = TaskHandle();
}

void CustomFadeMaterial::ShowAtOnce(const std::shared_ptr<Sprite>& sprite) {
  if (material) {
    // With the same texture in both slots, the mix looks the same at whatever value _TexLerp was
    // left.
    material->SetTexture("_SubTex", TextureOf(sprite));
    material->SetTexture("_MainTex", TextureOf(sprite));
  }
  if (spriteRenderer) spriteRenderer->sprite = sprite;
}

void CustomFadeMaterial::Change(std::shared_ptr<Sprite> sprite, float duration, Action callback) {
  StopBlend();
  // An inactive object cannot run the blend task, so the sprite is set and the callback runs
  // before Change returns.
  if (!gameObject()->activeInHierarchy()) {
    ShowAtOnce(sprite);
    changeCallback = ActionExtensions::EmptyAction;
    callback();
    return;
  }
  // Starts at the present value, so an interrupted blend does not jump back: from 0.4, l = 0.5
  // gives 0.4 + 0.5 × 0.6 = 0.7.
  const float from = material ? material->GetFloat(material_TexLerp) : 0.0f;
  if (material) material->SetTexture("_SubTex", TextureOf(sprite));
  changeCallback = [this, sprite, callback = std::move(callback)] {
    // Cleared before the callback runs, so a Change made inside it keeps its own ending. This
    // destroys the stored function, so callers must run a copy.
    changeCallback = ActionExtensions::EmptyAction;
    if (material) {
      material->SetTexture("_MainTex", TextureOf(sprite));
      material->SetFloat(material_TexLerp, 0.0f);
    }
    if (spriteRenderer) spriteRenderer->sprite = sprite;
    callback();
  };
  blendTask = DeferredCalls::CallLerpSmooth(
      Ref<MonoBehaviour>(this), duration,
      [this, from](float l) {
        if (material) material->SetFloat(material_TexLerp, from + std::clamp(l, 0.0f, 1.0f) * (1.0f - from));
      },
      [this] {
        auto done = changeCallback;  // the completion resets changeCallback itself
        done();
      });
}

void CustomFadeMaterial::ChangeImmidiate(std::shared_ptr<Sprite> sprite) {
  StopBlend();
  changeCallback = ActionExtensions::EmptyAction;
  ShowAtOnce(sprite);
}

// Finishes a blend cut short by disabling, so its caller still gets the callback; with none
// pending, the empty action runs.
void CustomFadeMaterial::OnDisable() {
  StopBlend();
  auto done = changeCallback;
  done();
}

}  // namespace tl
