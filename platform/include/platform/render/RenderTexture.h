#pragma once
// Render targets: textures a camera draws into, which blits read and write and materials sample.
// Where a GPU holds them (the window), the drawing device keeps their pixels; otherwise the
// pixels live in memory (RGBA, bottom row first), and the headless device draws nothing into
// them but a camera's clear colour.
//
// Temporary targets come from a pool: GetTemporary hands out a free one of the same size, depth
// and format (or makes one) and ReleaseTemporary gives it back; what is released is kept for
// reuse, up to a few of each kind.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/texture/Texture.h"

namespace tl {

enum class RenderTextureFormat { ARGB32 = 0, R8 = 1 };

class RenderTexture : public Texture {
 public:
  // Sizes from 1 to 16384 (std::invalid_argument outside); `depthBits` 0, 16, 24 or 32.
  RenderTexture(int width, int height, int depthBits = 0,
                RenderTextureFormat format = RenderTextureFormat::ARGB32);
  ~RenderTexture() override;

  int width() const override { return width_; }
  int height() const override { return height_; }
  int depth() const noexcept { return depth_; }
  RenderTextureFormat format() const noexcept { return format_; }

  // The pixels in memory, RGBA rows from the bottom (sized on first use; for devices that keep
  // no pixels of their own).
  std::vector<std::uint8_t>& memory();
  // Tells samplers that the content changed.
  void MarkChanged() noexcept { BumpVersion(); }

  static std::shared_ptr<RenderTexture> GetTemporary(
      int width, int height, int depthBits = 0,
      RenderTextureFormat format = RenderTextureFormat::ARGB32);
  static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
  // Temporaries handed out and not yet released.
  static int temporariesInUse();

  // The target pixel reads come from (Graphics::ReadPixels); none by default.
  static std::shared_ptr<RenderTexture> active();
  static void set_active(std::shared_ptr<RenderTexture> texture);

 private:
  int width_, height_, depth_;
  RenderTextureFormat format_;
  std::vector<std::uint8_t> memory_;
};

}  // namespace tl
