#pragma once
// Tests on textures and byte arrays. The placeholder is the picture a failed image decode
// leaves behind (Texture2D::Placeholder: 8 × 8, a red question mark on white); its bytes are
// the PNG encoding of that picture.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/texture/Texture.h"

namespace tl {

struct TextureExtensions {
  // True for a missing texture, or one whose PNG encoding equals the placeholder's byte for
  // byte (a texture that only has the placeholder's pixels counts as well). A texture that
  // cannot be encoded (no pixels in memory) is not bogus.
  static bool isBogus(const std::shared_ptr<Texture>& texture);
  static bool Equivalent(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
  // The placeholder's PNG bytes.
  static const std::vector<std::uint8_t>& BogusTextureBytes();
};

}  // namespace tl
