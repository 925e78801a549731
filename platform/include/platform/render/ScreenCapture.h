#pragma once
// Screen capture: the pixels the window backend drew last, as RGBA rows from the top, or as a PNG
// file. A backend that draws registers itself as the capture source; without one (headless)
// nothing can be captured.
#include <cstdint>
#include <functional>
#include <memory>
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

// A screenshot being encoded and written by a worker thread. Ask it from the thread that
// started it; dropping the last handle waits for the worker to end.
class ScreenshotJob {
 public:
  struct State;
  explicit ScreenshotJob(std::shared_ptr<State> state);
  ~ScreenshotJob();
  ScreenshotJob(const ScreenshotJob&) = delete;
  ScreenshotJob& operator=(const ScreenshotJob&) = delete;

  // True once the worker is done, with the file in place or not.
  bool finished() const;
  // True once the file is in place, complete.
  bool succeeded() const;
  // Why it failed (empty while running or when it succeeded).
  std::string error() const;
  void Wait();

 private:
  std::shared_ptr<State> state_;
};

class ScreenCapture {
 public:
  using Source = std::function<std::optional<ScreenPixels>()>;

  // Writes the screen to `path` as a PNG (replacing the file atomically). False, with an error
  // in the log, when no backend can capture or the file cannot be written.
  static bool CaptureScreenshot(const std::string& path);
  // Reads the screen now, on the calling (drawing) thread, and leaves the PNG encoding and the
  // atomic write of `path` to a worker thread, so that the frame is not held up by them. Never
  // null; without a capture source the job has failed at once.
  static std::shared_ptr<ScreenshotJob> CaptureScreenshotInBackground(const std::string& path);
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
