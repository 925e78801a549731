/*
 * Tells whether a texture is missing or is the built-in placeholder by comparing PNG bytes.
 * isBogus first sorts out null, other kinds of texture and other sizes, so only 8 × 8 textures are
 * encoded.
 */
#include "presentation/TextureExtensions.h"

#include <algorithm>

#include "platform/texture/Texture2D.h"

namespace tl {

const std::vector<std::uint8_t>& TextureExtensions::BogusTextureBytes() {
  // Encoded on the first call only, then kept for later comparisons.
  static const std::vector<std::uint8_t> bytes = Texture2D::Placeholder()->EncodeToPNG();
  return bytes;
}

bool TextureExtensions::Equivalent(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // The sizes must be compared first, because std::equal reads as many bytes from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool TextureExtensions::isBogus(const std::shared_ptr<Texture>& texture) {
  if (!texture) return true;
  const auto* t2d = dynamic_cast<const Texture2D*>(texture.get());
  if (!t2d) return false;
  // Cheap refusal first: the placeholder is 8 × 8.
  if (t2d->width() != 8 || t2d->height() != 8) return false;
  return Equivalent(t2d->EncodeToPNG(), BogusTextureBytes());
}

}  // namespace tl
