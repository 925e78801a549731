#pragma once
// The drawing device behind render targets: renders a camera into a target, copies between
// targets through a material, reads their pixels back. The window backend installs its GPU
// device; without one the memory device serves: a camera's render fills the target with the
// camera's clear colour (nothing is drawn without a window), blits copy scaled to fit, and reads
// return what the memory holds.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tl {

class Camera;
class Material;
class RenderTexture;
class Shader;

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;
  // Draws what `camera` sees into `target` (cleared to the camera's colour first, opaque).
  // With a `replacement`, objects are drawn by that shader instead of their own: every object
  // with an empty `replacementTag`, else only those Shader::ReplacementPass gives a pass for.
  virtual void Render(const Camera& camera, RenderTexture& target, const Shader* replacement,
                      std::string_view replacementTag) = 0;
  // Draws `source` over the whole of `destination` through `material` (null: a plain copy).
  virtual void Blit(const RenderTexture& source, RenderTexture& destination,
                    const Material* material) = 0;
  // The pixels of `source` in x, y, width, height (clipped to it), RGBA rows from the bottom;
  // false when there is nothing to read.
  virtual bool Read(const RenderTexture& source, int x, int y, int width, int height,
                    std::vector<std::uint8_t>& rgba) = 0;
  // A target is gone: let go of what holds its pixels.
  virtual void Forget(const RenderTexture& texture) { (void)texture; }
  // A temporary target went back to the pool: nothing will read what it holds now.
  virtual void Discard(const RenderTexture& texture) { (void)texture; }

  // The device in use (the memory device unless a backend set its own).
  static RenderDevice& current();
  // Sets the device (null: back to the memory device).
  static void SetCurrent(RenderDevice* device);
};

}  // namespace tl
