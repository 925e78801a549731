#pragma once
// Screen capture: the pixels the window backend drew last, as RGBA rows from the top, or as a PNG
// file. A backend that draws registers itself as the capture source; without one (headless)
// nothing can be captured.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tl {

struct ScreenPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, top row first

  // The pixel at (x, y) counted from the top-left corner; throws std::out_of_range outside.
  std::uint32_t At(int x, int y) const;  // 0xRRGGBBAA
};

class ScreenCapture {
 public:
  using Source = std::function<std::optional<ScreenPixels>()>;

  // Writes the screen to `path` as a PNG (replacing the file atomically). False, with an error
  // in the log, when no backend can capture or the file cannot be written.
  static bool CaptureScreenshot(const std::string& path);
  // The screen's pixels now; none without a capture source.
  static std::optional<ScreenPixels> CapturePixels();

  // Backends: the function that reads the drawn pixels (an empty function removes it).
  static void SetSource(Source source);
  static bool HasSource();

  // PNG encoding and decoding of RGBA pixels. EncodePng throws std::invalid_argument for
  // pixels whose size does not match; DecodePng returns none for bytes that are no PNG.
  static std::vector<std::uint8_t> EncodePng(const ScreenPixels& pixels);
  static std::optional<ScreenPixels> DecodePng(const std::vector<std::uint8_t>& bytes);
};

}  // namespace tl
