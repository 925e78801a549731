#pragma once
// Replaces the sprite shown by the image or sprite renderer on its object through a timed blend
// of two textures in the object's material: "_SubTex" takes the incoming sprite's texture and
// "_TexLerp" runs from where it stands to 1 in smoothed time; at the end "_MainTex" takes the
// new texture and "_TexLerp" returns to 0. The material's shader must show "_MainTex" at a
// "_TexLerp" of 0 and "_SubTex" at 1 (the window's "Sprites/TexLerp"); an image without a
// material gets one of that shader.
//
// A new Change replaces a running one (its callback never runs; the new blend starts from the
// factor reached). Disabling the component completes a running blend at once. ChangeImmidiate
// shows a sprite at once and drops the completion of a blend it interrupts, so a later disable
// cannot bring the interrupted sprite back over the one just shown.
#include <functional>
#include <memory>

#include "platform/core/MonoBehaviour.h"
#include "platform/core/Task.h"
#include "platform/render/Material.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/texture/Sprite.h"
#include "util/ActionExtensions.h"

namespace tl {

class CustomFadeMaterial : public MonoBehaviour {
 public:
  using Action = std::function<void()>;

  int material_TexLerp = 0;
  std::shared_ptr<Material> material;
  TaskHandle blendTask;
  Ref<SpriteRenderer> spriteRenderer;
  Action changeCallback = ActionExtensions::EmptyAction;

  void Awake() override;
  void OnDisable() override;

  void Change(std::shared_ptr<Sprite> sprite, float duration) {
    Change(std::move(sprite), duration, ActionExtensions::EmptyAction);
  }
  void Change(std::shared_ptr<Sprite> sprite, float duration, Action callback);
  void ChangeImmidiate(std::shared_ptr<Sprite> sprite);

 private:
  void ShowAtOnce(const std::shared_ptr<Sprite>& sprite);
  void StopBlend();
};

}  // namespace tl
