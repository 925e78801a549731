#pragma once
// The window's render-target device: render textures live in framebuffers of the GPU; cameras
// render into them through Renderer3D; blits copy between them, or draw through a material whose
// shader has a program here; pixels are read back with glReadPixels. It also hands the image
// effects of a camera its drawn picture (source) and the frame (destination) as render textures.
//
// Programs for blits by shader name:
//   none, "Hidden/BlitCopy", or any other name    a plain copy;
//   "Hidden/POMELOLib/Outline/Blur"   a 9-tap tent along "_Offsets".xy (pixels of the source
//                                     between taps), into the destination;
//   "Hidden/POMELOLib/Outline/Halo"   over the destination: "_GlowColor" at an opacity of three
//                                     times the blurred mask (source, red; at most 1), times
//                                     (1 − "_CutOut" × the sharp mask "_GlowTex"), blended.
// An image effect of the first camera gets the frame itself as the camera's picture (no copy):
// once something else has been drawn into the frame, the camera draws the picture again aside
// if an effect still reads it.
#include <memory>
#include <unordered_map>

#include "GlRenderer.h"
#include "Renderer3D.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderTexture.h"

namespace tl::sdl2 {

class GlTargets : public RenderDevice {
 public:
  GlTargets(GlRenderer& gl, Renderer3D& world);
  ~GlTargets() override;
  GlTargets(const GlTargets&) = delete;
  GlTargets& operator=(const GlTargets&) = delete;

  void Render(const Camera& camera, RenderTexture& target, const Shader* replacement,
              std::string_view replacementTag) override;
  void Blit(const RenderTexture& source, RenderTexture& destination,
            const Material* material) override;
  bool Read(const RenderTexture& source, int x, int y, int width, int height,
            std::vector<std::uint8_t>& rgba) override;
  void Forget(const RenderTexture& texture) override;
  void Discard(const RenderTexture& texture) override;

  // The colour texture of a render target (0 when it has none yet), for materials sampling it.
  GLuint TextureOf(const Texture& texture);
  // Framebuffers held for render targets (for tests).
  std::size_t framebufferCount() const { return targets_.size(); }

 private:
  // Where a target's content lies: everywhere, or only inside `rect` (x0, y0, x1, y1 in its
  // pixels from the bottom-left; empty when nothing), with zero around it. Masks drawn with a
  // replacement shader know the box of their objects; the outline's passes then work only
  // there (and not at all for an empty mask), which gives the same picture for far less.
  // A blur into a target is not drawn at once: the halo reading the target blurs its source
  // itself (one pass and one switch of target less, the same picture); anything else that reads
  // the target, or writes its source, has the blur drawn first.
  struct Blur {
    const RenderTexture* source = nullptr;
    float step[2] = {0, 0};    // between taps, in texture coordinates of the source
    float valid[4] = {0, 0, 0, 0};  // where the source holds content (texture coordinates)
    bool scissored = false;
    int area[4] = {0, 0, 0, 0};  // the pixels the blur writes when scissored
  };
  struct Target {
    std::unique_ptr<GlFramebuffer> own;
    GlFramebuffer* external = nullptr;  // the camera picture or the frame, during image effects
    bool full = true;
    int rect[4] = {0, 0, 0, 0};
    std::unique_ptr<Blur> pending;
  };
  // The framebuffer holding the texture's content (the picture drawn again if it was drawn
  // over).
  // With `drawPending`, a blur waiting in it is drawn first.
  GlFramebuffer* FramebufferOf(const RenderTexture& texture, bool drawPending = true);
  // Before `texture` is written: the picture counts as drawn over when it is the frame, and
  // blurs waiting to read it are drawn.
  void BeforeWrite(const RenderTexture& texture);
  // Draws the blur waiting in `target`, if any.
  void DrawPendingBlur(Target& target);
  // Draws the blurs waiting to read `source` (every waiting blur for null).
  void DrawBlursOf(const RenderTexture* source);
  void RunImageEffects(const Camera& camera, const GlFramebuffer& source, GlFramebuffer& destination);
  void BuildPrograms();
  // Draws `program` over `destination`, only inside `scissor` (x0, y0, x1, y1) when given.
  void Pass(const GlProgram& program, GLuint source, GlFramebuffer& destination,
            const int* scissor);

  GlRenderer& gl_;
  Renderer3D& world_;
  std::unordered_map<const RenderTexture*, Target> targets_;
  std::shared_ptr<RenderTexture> picture_, screen_;  // wrap the camera picture and the frame
  // During image effects on a camera drawn straight into the frame: whether the frame still is
  // the camera's picture, and the camera to draw it again from when not.
  enum class Picture { kOwn, kInFrame, kDrawnOver } pictureState_ = Picture::kOwn;
  const Camera* pictureCamera_ = nullptr;
  GlFramebuffer pictureCopy_;
  bool built_ = false;
  GLuint vao_ = 0;
  GlProgram blur_, halo_, blurHalo_;
  GLint blurSource_ = -1, blurStep_ = -1, blurValid_ = -1, haloSource_ = -1, haloGlow_ = -1, haloColor_ = -1,
        haloCutOut_ = -1;
  GLint bhSource_ = -1, bhGlow_ = -1, bhColor_ = -1, bhCutOut_ = -1, bhStep_ = -1, bhValid_ = -1;
};

}  // namespace tl::sdl2
