/*
 * Renders the component's camera once into a temporary target and copies the pixels into a new
 * texture. The result is null when Awake found no camera.
 */
#include "presentation/CaptchaRenderTarget.h"

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/render/Graphics.h"
#include "platform/render/RenderTexture.h"

namespace tl {

void CaptchaRenderTarget::Awake() { cam = GetComponent<Camera>(); }

std::shared_ptr<Texture2D> CaptchaRenderTarget::CaptchaToTexture(int width, int height, int depth,
                                                                 bool linear, bool mipmap,
                                                                 TextureFormat format) {
  (void)linear;
  if (!cam) {
    Debug::LogError("CaptchaRenderTarget: no camera on " + gameObject()->name());
    return nullptr;
  }
  auto target = std::make_shared<RenderTexture>(width, height, depth);
  cam->targetTexture = target;
  cam->Render();
  auto texture = Texture2D::Create(target->width(), target->height(), format, mipmap);
  // ReadPixels copies from the active render target, so this has to come after the render and
  // before the read.
  RenderTexture::set_active(target);
  Graphics::ReadPixels(*texture, Rect(0, 0, static_cast<float>(width), static_cast<float>(height)), 0, 0);
  texture->Apply();
  // Detaches the temporary target, so the camera no longer draws into it and it is not kept alive
  // after the return.
  cam->targetTexture = nullptr;
  RenderTexture::set_active(nullptr);
  return texture;
}

}  // namespace tl
