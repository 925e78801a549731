#pragma once
// Takes one picture of the camera on the same object into a new texture.
#include <memory>

#include "platform/core/MonoBehaviour.h"
#include "platform/render/Camera.h"
#include "platform/texture/Texture2D.h"

namespace tl {

class CaptchaRenderTarget : public MonoBehaviour {
 public:
  Ref<Camera> cam;

  void Awake() override;

  // Renders `cam` once into a render target of width × height (with a depth buffer of `depth`
  // bits) and returns a texture of that size and format holding its pixels. `linear` is
  // accepted for callers' sake: textures here have no colour space. The render target is let go
  // before returning. Null (with an error in the log) without a camera.
  std::shared_ptr<Texture2D> CaptchaToTexture(int width, int height, int depth, bool linear,
                                              bool mipmap, TextureFormat format);
};

}  // namespace tl
