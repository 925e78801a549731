#pragma once
// An image effect on a camera that draws a soft halo around the objects of chosen layers: after
// the camera has drawn its picture, the objects of `outlineLayer` are drawn again in one flat
// colour into a mask (by a second, disabled camera that copies this one), the mask is blurred
// vertically and then horizontally, and the blurred mask is laid over the picture in `color`
// ("_CutOut" keeps it off the objects themselves: 0 lets it cover them, 1 leaves only the rim).
#include <memory>

#include "platform/core/LayerMask.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/math/Color.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Shader.h"

namespace tl {

class OutlineFilter : public MonoBehaviour {
 public:
  Color color = Color::white();
  float width = 1.0f;   // blur offset at a 1920-pixel-high target (0.1 ... 10 in scenes)
  float cutOut = 0.0f;  // 0 ... 1
  LayerMask outlineLayer;

  std::shared_ptr<Shader> flatColorShader;
  std::shared_ptr<Material> haloMaterial;
  std::shared_ptr<Material> blurMaterial;
  Ref<Camera> _camera;
  Ref<Camera> renderTextureCamera;
  int idOffsets = 0, idGlowTex = 0, idGlowColor = 0, idCutOut = 0;

  static constexpr const char* kFlatColorShader = "Hidden/POMELOLib/Outline/FlatColor";
  static constexpr const char* kHaloShader = "Hidden/POMELOLib/Outline/Halo";
  static constexpr const char* kBlurShader = "Hidden/POMELOLib/Outline/Blur";
  static constexpr const char* kCameraName = "OutlineRendererTextureCamera";

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // Whether a renderer of `outlineLayer` is in the camera's view. Only then does the camera run
  // the effect: without one the halo would be empty, and the camera draws straight to the
  // screen instead of paying for the mask, the blur and the halo.
  bool HasAnythingToOutline() const;

  // The effect: `source` is the camera's picture, `destination` what is shown.
  void OnRenderImage(const std::shared_ptr<RenderTexture>& source,
                     const std::shared_ptr<RenderTexture>& destination);

  // Draws the mask and its first blur for a picture of that size ahead of the picture (the
  // camera calls it before drawing); the effect then uses them in the same frame.
  void Prepare(int width, int height);

 private:
  void DrawMask(int width, int height, std::shared_ptr<RenderTexture>& mask,
                std::shared_ptr<RenderTexture>& first);
  void ReleasePrepared();
  std::shared_ptr<RenderTexture> preparedMask_, preparedFirst_;
  int preparedFrame_ = -1;
  int effect_ = 0;
  Ref<Camera> hookedOn_;
};

}  // namespace tl
