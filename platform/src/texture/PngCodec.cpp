/*
 * Converts between PNG bytes in memory and packed 8-bit pixel rows, top row first, using libpng.
 * ReadHeader examines the leading bytes without libpng, and Decode runs it first so that
 * implausible sizes are refused before a pixel buffer is allocated. Reading reports failure as an
 * empty optional plus an optional message, while Encode throws. Inside Encode, libpng errors
 * arrive by longjmp and are turned into an exception there.
 */
#include "platform/texture/PngCodec.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>

namespace tl {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Deflate never expands data by more than about 1032 to 1; a file cannot hold more raw rows.
constexpr std::uint64_t kDeflateMaxRatio = 1032;

// Each byte is widened before shifting, since a promoted int would overflow for a first byte of
// 0x80 or more. Bytes 0, 0, 1, 0 give 256.
std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Type 0 is grey, 2 RGB, 3 a palette index, 4 grey with alpha and 6 RGBA. An unknown type gives 0,
// but ReadHeader calls this only after DepthAllowed has accepted the type.
int SamplesPerPixel(int colorType) {
  switch (colorType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
  }
}

// Palette indexes have at most 8 bits, and types with several samples per pixel need whole bytes,
// so only plain grey allows the full range.
bool DepthAllowed(int colorType, int depth) {
  switch (colorType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

struct WriteBuffer {
  std::vector<std::uint8_t> bytes;
};

// libpng delivers the file in successive pieces, so each one is appended. The io pointer is the
// WriteBuffer that Encode registered.
void WriteToBuffer(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<WriteBuffer*>(png_get_io_ptr(png));
  out->bytes.insert(out->bytes.end(), data, data + length);
}

void FlushNothing(png_structp) {}

// libpng requires that an error handler does not return. The message is copied out first, then
// control jumps to the setjmp in Encode.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* why = static_cast<std::string*>(png_get_error_ptr(png));
  if (why) *why = message ? message : "libpng error";
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

std::optional<PngHeader> PngCodec::ReadHeader(std::span<const std::uint8_t> bytes,
                                              std::string* error) {
  // Signature (8), IHDR length (4) and type (4), 13 bytes of header, CRC (4).
  if (bytes.size() < 33) {
    Fail(error, bytes.empty() ? "no bytes" : "too short for a PNG header");
    return std::nullopt;
  }
  if (std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
    Fail(error, "not a PNG (no signature)");
    return std::nullopt;
  }
  const std::uint8_t* ihdr = bytes.data() + 8;
  // A PNG must begin with this chunk, so its fields have fixed offsets. The CRC is not compared
  // here.
  if (BigEndian32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) {
    Fail(error, "broken header (the first chunk is no 13-byte IHDR)");
    return std::nullopt;
  }
  const std::uint8_t* d = ihdr + 8;
  // Width is at offset 0, height at 4, then one byte each for depth, colour type, compression,
  // filter and interlace at 8 to 12.
  const std::uint32_t w = BigEndian32(d), h = BigEndian32(d + 4);
  PngHeader hdr;
  hdr.bitDepth = d[8];
  hdr.colorType = d[9];
  if (w == 0 || h == 0) {
    Fail(error, "broken header (a side of 0 pixels)");
    return std::nullopt;
  }
  // Compared while still unsigned, so a huge value cannot turn negative in the later casts to int.
  if (w > kMaxDimension || h > kMaxDimension) {
    Fail(error, "image too large (" + std::to_string(w) + " x " + std::to_string(h) +
                    ", the limit is " + std::to_string(kMaxDimension) + " per side)");
    return std::nullopt;
  }
  if (!DepthAllowed(hdr.colorType, hdr.bitDepth) || d[10] != 0 || d[11] != 0 || d[12] > 1) {
    Fail(error, "broken header (unknown colour type, depth, compression, filter or interlace)");
    return std::nullopt;
  }
  hdr.width = static_cast<int>(w);
  hdr.height = static_cast<int>(h);
  hdr.interlaced = d[12] == 1;
  // Rows are padded to whole bytes and preceded by one filter byte: 10 pixels of 1-bit grey take 2
  // + 1 = 3 bytes. The 64-bit arithmetic keeps large sizes from wrapping.
  const std::uint64_t bitsPerRow = std::uint64_t{w} * SamplesPerPixel(hdr.colorType) * hdr.bitDepth;
  const std::uint64_t rawBytes = std::uint64_t{h} * (1 + (bitsPerRow + 7) / 8);
  // A 1000 x 1000 RGB image at depth 8 has 3,001,000 raw bytes, so any file below 2908 bytes is
  // refused.
  if (rawBytes > kDeflateMaxRatio * bytes.size()) {
    Fail(error, "broken header (" + std::to_string(w) + " x " + std::to_string(h) +
                    " pixels cannot come out of " + std::to_string(bytes.size()) + " bytes)");
    return std::nullopt;
  }
  return hdr;
}

std::optional<PngImage> PngCodec::Decode(std::span<const std::uint8_t> bytes, std::string* error) {
  std::optional<PngHeader> hdr = ReadHeader(bytes, error);
  if (!hdr) return std::nullopt;
  png_image image;
  // libpng's simplified API expects a zeroed struct with only the version set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    Fail(error, std::string("broken PNG: ") + image.message);
    png_image_free(&image);
    return std::nullopt;
  }
  if (static_cast<int>(image.width) != hdr->width || static_cast<int>(image.height) != hdr->height) {
    Fail(error, "broken PNG: the header changed while reading");
    png_image_free(&image);
    return std::nullopt;
  }
  // After the begin call the format describes the file, and its alpha flag also covers palette
  // transparency. Overwriting it asks libpng to convert grey, palette and 16-bit images to 8-bit
  // RGB or RGBA.
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  PngImage out;
  out.width = hdr->width;
  out.height = hdr->height;
  out.channels = alpha ? 4 : 3;
  // The size macro depends on the format, so this must follow the assignment above: 100 x 50 with
  // alpha gives 20,000 bytes.
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means packed rows, top first. This call releases libpng's state itself, so
  // the success path needs no png_image_free.
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    Fail(error, std::string("broken PNG data: ") + image.message);
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

// Expects packed rows, top row first, with 8 bits per channel.
std::vector<std::uint8_t> PngCodec::Encode(int width, int height, int channels,
                                           std::span<const std::uint8_t> pixels) {
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension)
    throw std::invalid_argument("PNG encoding: size out of range");
  if (channels != 3 && channels != 4)
    throw std::invalid_argument("PNG encoding: 3 or 4 channels only");
  const std::size_t stride = static_cast<std::size_t>(width) * channels;
  if (pixels.size() != stride * height)
    throw std::invalid_argument("PNG encoding: the pixel buffer does not match its size");

  std::string why;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &why, OnPngError, OnPngWarning);
  if (!png) throw std::runtime_error("PNG encoding: out of memory");
  png_infop info = png_create_info_struct(png);
  // The buffers are built before setjmp, because a longjmp back over the construction of objects
  // with destructors would be undefined behaviour.
  WriteBuffer out;
  std::vector<png_const_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[y] = pixels.data() + stride * y;
  // setjmp returns 0 at first and 1 when OnPngError jumps back, so one branch cleans up after both
  // a missing info struct and any later libpng error.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    throw std::runtime_error("PNG encoding failed: " + why);
  }
  png_set_write_fn(png, &out, WriteToBuffer, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The fastest deflate level with the cheap Sub filter: screenshots must not stall a frame, and
  // the files stay a fraction of the raw pixels.
  png_set_compression_level(png, 1);
  png_set_filter(png, 0, PNG_FILTER_SUB);
  png_write_info(png, info);
  png_write_rows(png, const_cast<png_bytepp>(rows.data()), static_cast<png_uint_32>(height));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Without the move, returning a member of a local would copy the whole file.
  return std::move(out.bytes);
}

}  // namespace tl
