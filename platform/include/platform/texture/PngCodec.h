#pragma once
// PNG encoding and decoding on libpng, with the checks that make decoding outside bytes safe:
// the header is read and judged before any pixel memory is taken. Refused before allocating:
// bytes that do not start with the PNG signature and a well-formed IHDR chunk, a width or height
// of 0 or above kMaxDimension, an unknown bit depth or colour type, and a header whose pixel rows
// could not come out of that many bytes even at deflate's best ratio (a tiny file claiming a
// huge image). Truncated or corrupt image data fails the decode without a crash.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tl {

struct PngImage {
  int width = 0;
  int height = 0;
  int channels = 4;                   // 3 (RGB) or 4 (RGBA), 8 bits each
  std::vector<std::uint8_t> pixels;   // width × height × channels bytes, top row first
};

struct PngHeader {
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  int colorType = 0;  // as in the file: 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
  bool interlaced = false;
};

class PngCodec {
 public:
  static constexpr int kMaxDimension = 16384;

  // The judged header, or none with the reason in `error`.
  static std::optional<PngHeader> ReadHeader(std::span<const std::uint8_t> bytes,
                                             std::string* error = nullptr);
  // Decodes to 8-bit RGB (files without alpha) or RGBA (files with alpha or transparency); none
  // with the reason in `error` on any failure.
  static std::optional<PngImage> Decode(std::span<const std::uint8_t> bytes,
                                        std::string* error = nullptr);
  // Encodes 8-bit RGB or RGBA rows (top row first) as a PNG with no chunks beyond IHDR, IDAT
  // and IEND, so the same pixels always give the same bytes. Throws std::invalid_argument when
  // the buffer does not match the size or the size is out of range.
  static std::vector<std::uint8_t> Encode(int width, int height, int channels,
                                          std::span<const std::uint8_t> pixels);
};

}  // namespace tl
