/*
 * Draws a glow around the objects on chosen layers, as an image effect of the camera. A second
 * camera renders those objects into a flat mask, which is blurred vertically and then
 * horizontally, and the halo material draws the result over the copied picture. Prepare can make
 * the mask and the first blur ahead of time; OnRenderImage takes them if they fit and otherwise
 * makes them itself. OnEnable registers the effect, and OnDisable removes it and releases what was
 * prepared.
 */
#include "presentation/OutlineFilter.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Graphics.h"
#include "platform/render/Screen.h"
#include "platform/core/Time.h"
#include "presentation/ShaderExtensions.h"

namespace tl {

void OutlineFilter::Awake() {
  flatColorShader = Shader::Find(kFlatColorShader);
  haloMaterial = ShaderExtensions::CreateHiddenMaterial(Shader::Find(kHaloShader));
  blurMaterial = ShaderExtensions::CreateHiddenMaterial(Shader::Find(kBlurShader));
  _camera = GetComponent<Camera>();
  auto go = GameObject::Create(kCameraName);
  go->transform()->SetParent(transform(), false);
  renderTextureCamera = go->AddComponent<Camera>();
  // The helper camera stays disabled so that it renders only when DrawMask asks it to.
  renderTextureCamera->set_enabled(false);
  idOffsets = Shader::PropertyToID("_Offsets");
  idGlowTex = Shader::PropertyToID("_GlowTex");
  idGlowColor = Shader::PropertyToID("_GlowColor");
  idCutOut = Shader::PropertyToID("_CutOut");
}

void OutlineFilter::OnEnable() {
  // A non-zero effect_ means the effect is registered already; a second registration would draw
  // the outline twice.
  if (!_camera || effect_) return;
  // OnDisable has to remove the effect from the camera that received it, even if _camera has
  // changed by then.
  hookedOn_ = _camera;
  effect_ = _camera->AddImageEffect(
      [this](const std::shared_ptr<RenderTexture>& src, const std::shared_ptr<RenderTexture>& dst) {
        OnRenderImage(src, dst);
      },
      [this] { return HasAnythingToOutline(); },
      [this](int w, int h) { Prepare(w, h); });
}

bool OutlineFilter::HasAnythingToOutline() const {
  return _camera && _camera->SeesRendererOn(outlineLayer);
}

void OutlineFilter::OnDisable() {
  if (effect_ && hookedOn_) hookedOn_->RemoveImageEffect(effect_);
  effect_ = 0;
  hookedOn_ = {};
  ReleasePrepared();
}

void OutlineFilter::ReleasePrepared() {
  RenderTexture::ReleaseTemporary(preparedFirst_);
  RenderTexture::ReleaseTemporary(preparedMask_);
  // The handles are cleared so that the same target is not given back to the pool twice.
  preparedFirst_ = preparedMask_ = nullptr;
}

void OutlineFilter::DrawMask(int width, int height, std::shared_ptr<RenderTexture>& mask,
                             std::shared_ptr<RenderTexture>& first) {
  // The mask: the outlined layers alone, in one flat colour on opaque black.
  mask = RenderTexture::GetTemporary(width, height, 16, RenderTextureFormat::R8);
  // The copy brings in the main camera's settings, so the background, layers and target must be
  // set after it.
  renderTextureCamera->CopyFrom(*_camera);
  renderTextureCamera->backgroundColor = Color(0, 0, 0, 1);
  renderTextureCamera->cullingMask = outlineLayer;
  renderTextureCamera->targetTexture = mask;
  renderTextureCamera->RenderWithShader(flatColorShader, "");
  // The camera must not keep pointing at a target that will go back to the pool.
  renderTextureCamera->targetTexture = nullptr;
  // Blurred down the screen.
  const int sw = Screen::width() > 0 ? Screen::width() : width;
  const int sh = Screen::height() > 0 ? Screen::height() : height;
  first = RenderTexture::GetTemporary(sw, sh, 0);
  // The offset scales with the height relative to 1920: a width of 4 on a mask 960 high gives 2.
  // The parameter hides the field of the same name, hence this->width.
  blurMaterial->SetVector(idOffsets, Vector4(0, this->width * static_cast<float>(mask->height()) / 1920.0f, 0, 0));
  Graphics::Blit(mask, first, blurMaterial.get());
}

void OutlineFilter::Prepare(int width, int height) {
  ReleasePrepared();
  if (!_camera || !renderTextureCamera || !haloMaterial || !blurMaterial || width < 1 || height < 1)
    return;
  DrawMask(width, height, preparedMask_, preparedFirst_);
  preparedFrame_ = Time::frameCount();
}

void OutlineFilter::OnRenderImage(const std::shared_ptr<RenderTexture>& src,
                                  const std::shared_ptr<RenderTexture>& dst) {
  if (!src || !dst) return;
  // The plain picture is copied first, so dst is filled even when the outline cannot be drawn, and
  // the halo has something to lie on.
  Graphics::Blit(src, dst);
  if (!_camera || !renderTextureCamera || !haloMaterial || !blurMaterial) {
    ReleasePrepared();
    return;
  }
  // The mask and its first blur, drawn before the picture in this frame, or now.
  std::shared_ptr<RenderTexture> mask, first;
  // Prepared targets count only if they come from this very frame and match the size of src;
  // otherwise the mask could show old positions.
  if (preparedMask_ && preparedFrame_ == Time::frameCount() && preparedMask_->width() == src->width() &&
      preparedMask_->height() == src->height()) {
    // Moving empties the members, so these targets are released once, at the end of this method,
    // and not by ReleasePrepared as well.
    mask = std::move(preparedMask_);
    first = std::move(preparedFirst_);
  } else {
    ReleasePrepared();
    DrawMask(src->width(), src->height(), mask, first);
  }

  auto second = RenderTexture::GetTemporary(first->width(), first->height(), 0);
  // The horizontal pass also scales by height, not width, so that both directions use the same
  // measure.
  blurMaterial->SetVector(idOffsets, Vector4(width * static_cast<float>(first->height()) / 1920.0f, 0, 0, 0));
  Graphics::Blit(first, second, blurMaterial.get());

  haloMaterial->SetTexture(idGlowTex, mask);
  haloMaterial->SetColor(idGlowColor, color);
  haloMaterial->SetFloat(idCutOut, cutOut);
  Graphics::Blit(second, dst, haloMaterial.get());
  // The pool keeps the targets; the material lets go of the mask so that it is not kept alive.
  haloMaterial->SetTexture(idGlowTex, nullptr);

  // Last made first: a target may still be needed by the one made from it.
  RenderTexture::ReleaseTemporary(second);
  RenderTexture::ReleaseTemporary(first);
  RenderTexture::ReleaseTemporary(mask);
}

}  // namespace tl
