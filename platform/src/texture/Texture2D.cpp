/*
 * Stores an image as packed 8-bit RGB or RGBA rows, bottom row first, and converts it to and from
 * PNG, whose rows run from the top. Pixel access goes through Offset, which does the bounds check.
 * Setting pixels changes only the bytes; Apply must follow to bump the version. LoadImage calls it
 * itself and falls back to a built-in picture when decoding fails.
 */
#include "platform/texture/Texture2D.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/core/Debug.h"
#include "platform/texture/PngCodec.h"

namespace tl {
namespace {

// Zero is allowed, since an empty texture is a valid state that Placeholder starts from.
void CheckSize(int width, int height) {
  if (width < 0 || height < 0 || width > Texture2D::kMaxDimension ||
      height > Texture2D::kMaxDimension)
    throw std::invalid_argument("Texture2D: size " + std::to_string(width) + " x " +
                                std::to_string(height) + " out of range");
}

int ChannelsOf(TextureFormat f) { return f == TextureFormat::RGBA32 ? 4 : 3; }

// The placeholder picture, rows from the top: a red question mark on white.
constexpr const char* kPlaceholderRows[8] = {
    "WWRRRRWW", "WRRWWRRW", "WRRWWRRW", "WWWWRRWW",
    "WWWRRWWW", "WWWWWWWW", "WWWRRWWW", "WWWRRWWW",
};

}  // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : mipChain_(mipChain) {
  Reinitialize(width, height, format);
}

std::shared_ptr<Texture2D> Texture2D::Create(int width, int height, TextureFormat format,
                                             bool mipChain) {
  return std::make_shared<Texture2D>(width, height, format, mipChain);
}

std::shared_ptr<Texture2D> Texture2D::Solid(int width, int height, Color color,
                                            TextureFormat format) {
  auto t = Create(width, height, format);
  const Color32 c(color);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) t->SetPixel32(x, y, c);
  t->Apply();
  return t;
}

// The size is checked before any member changes, so a refused call leaves the texture intact. Old
// pixels are not kept: all bytes become 0, which is black, and transparent in RGBA32. The version
// is not bumped here.
void Texture2D::Reinitialize(int width, int height, TextureFormat format) {
  CheckSize(width, height);
  width_ = width;
  height_ = height;
  format_ = format;
  data_.assign(static_cast<std::size_t>(width) * height * ChannelsOf(format), 0);
}

// Index of a pixel's first byte, with y counted from the bottom. In a 4 x 2 RGB24 texture, (2, 1)
// gives (1 * 4 + 2) * 3 = 18.
std::size_t Texture2D::Offset(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    throw std::out_of_range("Texture2D: pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                            ") outside " + std::to_string(width_) + " x " +
                            std::to_string(height_));
  return (static_cast<std::size_t>(y) * width_ + x) * channels();
}

Color32 Texture2D::GetPixel32(int x, int y) const {
  const std::uint8_t* p = &data_[Offset(x, y)];
  // RGB24 stores no alpha, so it reads as opaque; SetPixel32 likewise drops the alpha it is given.
  return {p[0], p[1], p[2], format_ == TextureFormat::RGBA32 ? p[3] : std::uint8_t{255}};
}

void Texture2D::SetPixel32(int x, int y, Color32 c) {
  std::uint8_t* p = &data_[Offset(x, y)];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  if (format_ == TextureFormat::RGBA32) p[3] = c.a;
}

Color Texture2D::GetPixel(int x, int y) const { return GetPixel32(x, y).ToColor(); }
void Texture2D::SetPixel(int x, int y, Color color) { SetPixel32(x, y, Color32(color)); }

// Goes row by row from the bottom, left to right, the same order SetPixels32 expects.
std::vector<Color32> Texture2D::GetPixels32() const {
  std::vector<Color32> out;
  out.reserve(static_cast<std::size_t>(width_) * height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) out.push_back(GetPixel32(x, y));
  return out;
}

void Texture2D::SetPixels32(std::span<const Color32> pixels) {
  // Checked up front, so a wrong count writes no pixels at all.
  if (pixels.size() != static_cast<std::size_t>(width_) * height_)
    throw std::invalid_argument("Texture2D::SetPixels32: " + std::to_string(pixels.size()) +
                                " pixels for a " + std::to_string(width_) + " x " +
                                std::to_string(height_) + " texture");
  std::size_t i = 0;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) SetPixel32(x, y, pixels[i++]);
}

void Texture2D::Apply() { BumpVersion(); }

// Replaces size, format and pixels with those of the image. On failure the texture becomes the 8 x
// 8 placeholder, so false still means changed contents and a new version.
bool Texture2D::LoadImage(std::span<const std::uint8_t> png) {
  std::string why;
  std::optional<PngImage> img = PngCodec::Decode(png, &why);
  if (!img) {
    Debug::LogWarning("Texture2D::LoadImage: " + why + "; showing the placeholder");
    MakePlaceholder();
    return false;
  }
  width_ = img->width;
  height_ = img->height;
  format_ = img->channels == 4 ? TextureFormat::RGBA32 : TextureFormat::RGB24;
  // PNG rows run from the top, ours from the bottom.
  const std::size_t stride = static_cast<std::size_t>(width_) * img->channels;
  data_.resize(img->pixels.size());
  // The rows are mirrored: with a height of 3, row 0 is copied from source row 2. Decode accepts
  // no side of 0, so the indexing always has a byte to point at.
  for (int y = 0; y < height_; ++y)
    std::memcpy(&data_[stride * y], &img->pixels[stride * (height_ - 1 - y)], stride);
  Apply();
  return true;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
  // PngCodec::Encode throws for a side of 0, so an empty texture yields no bytes instead.
  if (width_ == 0 || height_ == 0) return {};
  const std::size_t stride = static_cast<std::size_t>(width_) * channels();
  // Flipped into a separate buffer, because the encoder wants the top row first and this method
  // must not alter the texture.
  std::vector<std::uint8_t> topFirst(data_.size());
  for (int y = 0; y < height_; ++y)
    std::memcpy(&topFirst[stride * y], &data_[stride * (height_ - 1 - y)], stride);
  return PngCodec::Encode(width_, height_, channels(), topFirst);
}

void Texture2D::MakePlaceholder() {
  Reinitialize(8, 8, TextureFormat::RGB24);
  // The picture is listed from the top, so row 0 lands at y = 7.
  for (int row = 0; row < 8; ++row)
    for (int x = 0; x < 8; ++x)
      SetPixel32(x, 7 - row,
                 kPlaceholderRows[row][x] == 'R' ? Color32(255, 0, 0, 255)
                                                 : Color32(255, 255, 255, 255));
  Apply();
}

std::shared_ptr<Texture2D> Texture2D::Placeholder() {
  // The size does not matter here, as MakePlaceholder sets its own.
  auto t = Create(0, 0, TextureFormat::RGB24);
  t->MakePlaceholder();
  return t;
}

}  // namespace tl
