/*
 * Gives every texture object its own id from an atomic counter: a copy receives a new one, while
 * assignment keeps the target's id and bumps its version.
 */
#include "platform/texture/Texture.h"

#include <atomic>

namespace tl {
namespace {

std::uint64_t NextTextureId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Texture::Texture() : id_(NextTextureId()) {}

Texture::Texture(const Texture& other)
    : name(other.name), filterMode(other.filterMode), wrapMode(other.wrapMode),
      id_(NextTextureId()) {}

Texture& Texture::operator=(const Texture& other) {
  name = other.name;
  filterMode = other.filterMode;
  wrapMode = other.wrapMode;
  BumpVersion();
  return *this;
}

Texture::~Texture() = default;

}  // namespace tl
