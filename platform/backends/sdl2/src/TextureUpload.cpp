/*
 * Keeps one converted copy per in-memory texture, shared by the GPU upload and the plain-colour
 * test. Get refreshes the copy when its key changes and stamps it with the current frame;
 * SolidColor only reads what Get left, so Get must run first. EndFrame advances the frame count
 * and drops copies long unused.
 */
#include "TextureUpload.h"

#include <cstring>

#include "platform/texture/Texture2D.h"

namespace tl::sdl2 {

GLuint TextureUploads::Get(const Texture& texture) {
  const auto* t = dynamic_cast<const Texture2D*>(&texture);
  if (!t) return renderTextures ? renderTextures(texture) : 0;
  if (t->width() <= 0 || t->height() <= 0) return 0;
  // The id keeps a new texture at a freed one's address from passing for it.
  // The wrap mode is part of it: a change of mode uploads the texture's parameters again.
  const bool repeat = t->wrapMode == TextureWrapMode::Repeat;
  // The id sits above the low 24 bits and the wrap mode flips the top bit: id 3, version 5 without
  // repeat gives 50331653.
  const std::uint64_t key = ((t->id() << 24) ^ t->version()) ^ (repeat ? (1ull << 63) : 0);
  Converted& c = converted_[t];
  c.lastUsed = frame_;
  if (c.key != key || c.rgba.empty()) {
    const int w = t->width(), h = t->height(), ch = t->channels();
    const std::vector<std::uint8_t>& src = t->rawData();
    c.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
      // Flips the rows: with a height of 4, output row 0 reads source row 3.
      const std::uint8_t* in = &src[static_cast<std::size_t>(h - 1 - y) * w * ch];
      std::uint8_t* out = &c.rgba[static_cast<std::size_t>(y) * w * 4];
      if (ch == 4) {
        std::memcpy(out, in, static_cast<std::size_t>(w) * 4);
        continue;
      }
      // Any channel count other than 4 is read as three bytes per texel and made opaque.
      for (int x = 0; x < w; ++x) {
        out[x * 4 + 0] = in[x * 3 + 0];
        out[x * 4 + 1] = in[x * 3 + 1];
        out[x * 4 + 2] = in[x * 3 + 2];
        out[x * 4 + 3] = 255;
      }
    }
    c.key = key;
    c.solid = true;
    // Compares each texel with the first and stops at a difference; a single texel counts as
    // solid.
    for (std::size_t i = 4; i < c.rgba.size() && c.solid; i += 4)
      c.solid = std::memcmp(&c.rgba[i], c.rgba.data(), 4) == 0;
    if (c.solid) c.color = {c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]};
  }
  return gl_.textures().Get(t, key, t->width(), t->height(), c.rgba.data(),
                            t->filterMode != FilterMode::Point, repeat);
}

// The pointer refers into the cached entry, so use it before EndFrame can erase that entry.
const Rgba8* TextureUploads::SolidColor(const Texture& texture) const {
  auto it = converted_.find(&texture);
  return it != converted_.end() && it->second.solid ? &it->second.color : nullptr;
}

void TextureUploads::EndFrame() {
  if (++frame_ % 60 != 0) return;
  for (auto it = converted_.begin(); it != converted_.end();) {
    // Sweeps run every 60 frames, so a copy last used in frame 0 survives the one at 600 and goes
    // at 660.
    if (frame_ - it->second.lastUsed > 600)
      it = converted_.erase(it);
    else
      ++it;
  }
}

}  // namespace tl::sdl2
