#pragma once
// A texture whose pixels live in memory: 8 bits per channel, RGBA or RGB.
//
// Pixel (0, 0) is the bottom-left corner, rows run upwards (the way texture coordinates do);
// PNG files store rows from the top, and the codec flips them. Pixel writes (SetPixel,
// SetPixels32, Reinitialize) change the memory copy only: Apply() makes them the drawn content
// by bumping the version (see Texture).
//
// LoadImage decodes PNG bytes into the texture. On failure (empty, truncated or broken bytes,
// not a PNG, a size over kMaxDimension, or a header that promises more pixels than the bytes can
// hold) it returns false and the texture becomes the placeholder: 8 × 8 RGB, a red question
// mark on white (see Placeholder()), so what is drawn shows that the image is missing.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/texture/Texture.h"

namespace tl {

enum class TextureFormat { RGBA32, RGB24 };

class Texture2D : public Texture {
 public:
  static constexpr int kMaxDimension = 16384;

  // Width and height from 0 to kMaxDimension (std::invalid_argument outside); new pixels are
  // cleared: transparent black (RGBA32) or black (RGB24).
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32,
            bool mipChain = false);

  static std::shared_ptr<Texture2D> Create(int width, int height,
                                           TextureFormat format = TextureFormat::RGBA32,
                                           bool mipChain = false);
  // A texture of one colour (every pixel `color`), applied.
  static std::shared_ptr<Texture2D> Solid(int width, int height, Color color,
                                          TextureFormat format = TextureFormat::RGBA32);

  int width() const override { return width_; }
  int height() const override { return height_; }
  TextureFormat format() const noexcept { return format_; }
  bool mipChain() const noexcept { return mipChain_; }
  int channels() const noexcept { return format_ == TextureFormat::RGBA32 ? 4 : 3; }

  // Pixel access; x, y outside the texture throw std::out_of_range. RGB24 reads alpha 1 and
  // drops the alpha it is given.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color color);
  Color32 GetPixel32(int x, int y) const;
  void SetPixel32(int x, int y, Color32 color);
  // All pixels, bottom row first; SetPixels32 needs exactly width × height entries
  // (std::invalid_argument otherwise).
  std::vector<Color32> GetPixels32() const;
  void SetPixels32(std::span<const Color32> pixels);
  // The raw bytes, bottom row first, channels() bytes per pixel.
  const std::vector<std::uint8_t>& rawData() const noexcept { return data_; }

  // New size and format; the pixels are cleared. Same limits as the constructor.
  void Reinitialize(int width, int height, TextureFormat format);
  void Reinitialize(int width, int height) { Reinitialize(width, height, format_); }

  // Makes the pixel writes so far the drawn content.
  void Apply();

  // PNG (see above). LoadImage applies the result either way.
  bool LoadImage(std::span<const std::uint8_t> png);
  // The PNG encoding of the pixels (RGB24 as an RGB file, RGBA32 as RGBA); a 0 × 0 texture
  // encodes to nothing (an empty vector).
  std::vector<std::uint8_t> EncodeToPNG() const;

  // The picture a failed decode leaves: 8 × 8 RGB, red (255, 0, 0) on white, a question mark.
  static std::shared_ptr<Texture2D> Placeholder();
  // Turns this texture into the placeholder (size, format and pixels), applied.
  void MakePlaceholder();

 private:
  std::size_t Offset(int x, int y) const;

  int width_ = 0;
  int height_ = 0;
  TextureFormat format_ = TextureFormat::RGBA32;
  bool mipChain_ = false;
  std::vector<std::uint8_t> data_;
};

}  // namespace tl
