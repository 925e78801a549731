/*
 * Implements off-screen render targets, a pool of temporary ones, and the copy and read-back calls
 * that work on them. Work goes to the current RenderDevice; when none has been set, an in-memory
 * device stands in and works on the pixel buffer each target owns. Reading pixels takes its source
 * from the shared active target, so set_active has to come before ReadPixels. The current device,
 * the pool and the active target are process-wide state with no locking here.
 */
#include "platform/render/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/Material.h"
#include "platform/render/RenderDevice.h"
#include "platform/texture/Texture2D.h"

namespace tl {
namespace {

// Without a window: targets keep their pixels in memory and cameras draw only their clear colour.
class MemoryDevice : public RenderDevice {
 public:
  void Render(const Camera& camera, RenderTexture& target, const Shader*, std::string_view) override {
    const Rgba c = Bytes(camera.backgroundColor);
    std::vector<std::uint8_t>& m = target.memory();
    // Fills the target with the camera's background colour. Alpha is written as 255 whatever the
    // background's own alpha is.
    for (std::size_t i = 0; i + 3 < m.size(); i += 4) {
      m[i] = c.r, m[i + 1] = c.g, m[i + 2] = c.b, m[i + 3] = 255;
    }
    target.MarkChanged();
  }
  void Blit(const RenderTexture& source, RenderTexture& destination, const Material*) override {
    // memory() allocates on first use and so isn't const; the cast lets a source that was never
    // drawn read as zeros.
    auto& src = const_cast<RenderTexture&>(source).memory();
    auto& dst = destination.memory();
    const int sw = source.width(), sh = source.height(), dw = destination.width(),
              dh = destination.height();
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x) {
        // Nearest-pixel sampling by integer scaling: a 4 wide source copied to 2 wide takes
        // columns 0 and 2, and 2 wide to 4 takes 0, 0, 1, 1. Sides are at most 16384, so the
        // products fit a 32-bit int.
        const int sx = std::min(sw - 1, x * sw / dw), sy = std::min(sh - 1, y * sh / dh);
        std::memcpy(&dst[(static_cast<std::size_t>(y) * dw + x) * 4],
                    &src[(static_cast<std::size_t>(sy) * sw + sx) * 4], 4);
      }
    destination.MarkChanged();
  }
  bool Read(const RenderTexture& source, int x, int y, int width, int height,
            std::vector<std::uint8_t>& rgba) override {
    auto& src = const_cast<RenderTexture&>(source).memory();
    // Clips the rectangle to the source, so rgba can come back smaller than asked: x = 8, width =
    // 5 on a 10 wide source yields two columns. A rectangle with nothing inside returns false and
    // leaves rgba untouched.
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(source.width(), x + width), y1 = std::min(source.height(), y + height);
    if (x1 <= x0 || y1 <= y0) return false;
    rgba.resize(static_cast<std::size_t>(x1 - x0) * (y1 - y0) * 4);
    for (int row = y0; row < y1; ++row)
      std::memcpy(&rgba[static_cast<std::size_t>(row - y0) * (x1 - x0) * 4],
                  &src[(static_cast<std::size_t>(row) * source.width() + x0) * 4],
                  static_cast<std::size_t>(x1 - x0) * 4);
    return true;
  }

 private:
  struct Rgba {
    std::uint8_t r, g, b;
  };
  static Rgba Bytes(Color c) {
    auto b = [](float v) {
      // Clamping first keeps values above 1 from wrapping in the 8-bit cast; 0.5 becomes 127.5 and
      // rounds to 128.
      return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return {b(c.r), b(c.g), b(c.b)};
  }
};

MemoryDevice& Memory() {
  static MemoryDevice d;
  return d;
}
// Null means the memory device is in use. The pointer is not owned, and texture destructors also
// call through it, so a device has to stay alive for as long as it is set here.
RenderDevice*& Current() {
  static RenderDevice* d = nullptr;
  return d;
}

// Released textures wait in free, oldest first. Those handed out are merely counted, and their
// callers hold the references.
struct Pool {
  std::vector<std::shared_ptr<RenderTexture>> free;
  int inUse = 0;
  std::shared_ptr<RenderTexture> active;
};
Pool& P() {
  static Pool p;
  return p;
}
constexpr std::size_t kKeptFree = 16;

}  // namespace

RenderDevice& RenderDevice::current() { return Current() ? *Current() : Memory(); }
void RenderDevice::SetCurrent(RenderDevice* device) { Current() = device; }

// Checks the size and depth but allocates no pixels; memory() does that when first asked.
RenderTexture::RenderTexture(int width, int height, int depthBits, RenderTextureFormat format)
    : width_(width), height_(height), depth_(depthBits), format_(format) {
  if (width < 1 || height < 1 || width > 16384 || height > 16384)
    throw std::invalid_argument("RenderTexture: size " + std::to_string(width) + " x " +
                                std::to_string(height) + " outside 1 ... 16384");
  if (depthBits != 0 && depthBits != 16 && depthBits != 24 && depthBits != 32)
    throw std::invalid_argument("RenderTexture: depth buffer of " + std::to_string(depthBits) +
                                " bits (0, 16, 24 or 32)");
}

RenderTexture::~RenderTexture() {
  // Only a backend's device holds anything (and the memory device may be gone at exit).
  if (RenderDevice* d = Current()) d->Forget(*this);
}

// Four bytes per pixel whatever the format, zeroed on first use: 1920 x 1080 takes 8,294,400
// bytes. Targets drawn by a device that never asks for this buffer don't pay for it.
std::vector<std::uint8_t>& RenderTexture::memory() {
  if (memory_.empty()) memory_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
  return memory_;
}

// Reuses a free texture when size, depth and format all match, and otherwise makes one. A reused
// texture isn't cleared here, so draw over it fully before reading. Hand it back with
// ReleaseTemporary, or it stays counted as in use.
std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depthBits,
                                                           RenderTextureFormat format) {
  Pool& p = P();
  for (std::size_t i = 0; i < p.free.size(); ++i) {
    const auto& t = p.free[i];
    if (t->width() == width && t->height() == height && t->depth() == depthBits &&
        t->format() == format) {
      // t refers to the list element, which erase destroys or overwrites, so the pointer is copied
      // out first.
      auto found = t;
      p.free.erase(p.free.begin() + static_cast<std::ptrdiff_t>(i));
      ++p.inUse;
      return found;
    }
  }
  auto made = std::make_shared<RenderTexture>(width, height, depthBits, format);
  made->name = "TempBuffer";
  ++p.inUse;
  return made;
}

// Expects a texture from GetTemporary, as the in-use count drops for any texture not already in
// the free list. Stop using it afterwards: the next matching GetTemporary may hand it to someone
// else.
void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
  if (!texture) return;
  Pool& p = P();
  if (std::find(p.free.begin(), p.free.end(), texture) != p.free.end()) return;  // twice
  --p.inUse;
  // Asks Current() directly, so the memory device gets no Discard call.
  if (RenderDevice* d = Current()) d->Discard(*texture);
  p.free.push_back(texture);
  // Beyond 16 free textures the one waiting longest is dropped, which frees it unless someone
  // still holds a reference.
  if (p.free.size() > kKeptFree) p.free.erase(p.free.begin());
}

int RenderTexture::temporariesInUse() { return P().inUse; }

std::shared_ptr<RenderTexture> RenderTexture::active() { return P().active; }
void RenderTexture::set_active(std::shared_ptr<RenderTexture> texture) {
  // The pool shares ownership, so an active target stays alive until another, or null, is set.
  P().active = std::move(texture);
}

// ---------------------------------------------------------------------------------------------

void Graphics::Blit(const std::shared_ptr<RenderTexture>& source,
                    const std::shared_ptr<RenderTexture>& destination, const Material* material) {
  if (!source || !destination) return;
  RenderDevice::current().Blit(*source, *destination, material);
}

bool Graphics::ReadPixels(Texture2D& into, Rect source, int destX, int destY) {
  std::shared_ptr<RenderTexture> from = RenderTexture::active();
  if (!from) return false;
  // Rounding rather than truncating keeps a coordinate like 9.9999 on pixel 10.
  const int x = static_cast<int>(std::lround(source.x)), y = static_cast<int>(std::lround(source.y));
  const int w = static_cast<int>(std::lround(source.width)),
            h = static_cast<int>(std::lround(source.height));
  std::vector<std::uint8_t> rgba;
  if (!RenderDevice::current().Read(*from, x, y, w, h, rgba)) return false;
  const int rw = std::min(w, from->width() - std::max(0, x)), rh = static_cast<int>(rgba.size() / 4) / std::max(1, rw);
  for (int row = 0; row < rh; ++row)
    for (int col = 0; col < rw; ++col) {
      const int tx = destX + col, ty = destY + row;
      // Pixels that land outside the destination are skipped one by one, so a partly overlapping
      // copy still writes the rest.
      if (tx < 0 || ty < 0 || tx >= into.width() || ty >= into.height()) continue;
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(row) * rw + col) * 4];
      into.SetPixel32(tx, ty, Color32{p[0], p[1], p[2], p[3]});
    }
  return true;
}

}  // namespace tl
