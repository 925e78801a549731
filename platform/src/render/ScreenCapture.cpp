/*
 * Takes a picture of the screen through one process-wide source function, encodes it as PNG and
 * writes it to a file, on the calling thread or on a worker. Both ways fetch the pixels on the
 * calling thread; the background way moves just the encoding and writing. Its result comes back
 * through a State shared by job and worker, whose atomic outcome says when the message and the
 * file are ready. The source is read without a lock, so it must not be replaced while another
 * thread captures.
 */
#include "platform/render/ScreenCapture.h"

#include <png.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/core/Debug.h"
#include "platform/storage/FileIO.h"
#include "platform/texture/PngCodec.h"

namespace tl {
namespace {

ScreenCapture::Source& CurrentSource() {
  static ScreenCapture::Source source;
  return source;
}

}  // namespace

// Packs one pixel as red, green, blue, alpha from the highest byte down: the bytes 255, 128, 0,
// 255 give 0xFF8000FF. Rows lie one after another without padding, so with a width of 4 the pixel
// (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
std::uint32_t ScreenPixels::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height)
    throw std::out_of_range("pixel outside the image");
  const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

void ScreenCapture::SetSource(Source source) {
  CurrentSource() = std::move(source);
}
bool ScreenCapture::HasSource() {
  return static_cast<bool>(CurrentSource());
}

std::optional<ScreenPixels> ScreenCapture::CapturePixels() {
  if (!CurrentSource()) return std::nullopt;
  return CurrentSource()();
}

bool ScreenCapture::CaptureScreenshot(const std::string& path) {
  std::optional<ScreenPixels> pixels = CapturePixels();
  if (!pixels) {
    Debug::LogError("Screen capture: nothing to capture without a window (" + path + ")");
    return false;
  }
  try {
    std::vector<std::uint8_t> png = EncodePng(*pixels);
    FileIO::WriteAllBytes(path, png);
    return true;
  } catch (const std::exception& e) {
    Debug::LogError(std::string("Screen capture: ") + e.what());
    return false;
  }
}

struct ScreenshotJob::State {
  enum { kRunning, kSucceeded, kFailed };
  std::atomic<int> outcome{kRunning};
  std::mutex mutex;
  std::string error;  // under mutex
  std::thread worker;
  void Fail(std::string why) {
    {
      // The message goes in before the outcome changes, so a caller that sees the job as failed
      // also finds the reason in error().
      std::lock_guard lock(mutex);
      error = std::move(why);
    }
    outcome.store(kFailed, std::memory_order_release);
  }
};

ScreenshotJob::ScreenshotJob(std::shared_ptr<State> state) : state_(std::move(state)) {}

// A std::thread destroyed while joinable ends the process, so letting go of the last job blocks
// until the file is written or has failed.
ScreenshotJob::~ScreenshotJob() { Wait(); }

bool ScreenshotJob::finished() const {
  return state_->outcome.load(std::memory_order_acquire) != State::kRunning;
}

bool ScreenshotJob::succeeded() const {
  return state_->outcome.load(std::memory_order_acquire) == State::kSucceeded;
}

std::string ScreenshotJob::error() const {
  std::lock_guard lock(state_->mutex);
  return state_->error;
}

void ScreenshotJob::Wait() {
  // Not joinable when no worker was started or an earlier call has joined it, so calling again
  // does nothing.
  if (state_->worker.joinable()) state_->worker.join();
}

std::shared_ptr<ScreenshotJob> ScreenCapture::CaptureScreenshotInBackground(
    const std::string& path) {
  auto state = std::make_shared<ScreenshotJob::State>();
  auto job = std::make_shared<ScreenshotJob>(state);
  // The job exists before the capture, so a missing picture is reported through it like a failed
  // write.
  std::optional<ScreenPixels> pixels = CapturePixels();
  if (!pixels) {
    state->Fail("nothing to capture without a window (" + path + ")");
    return job;
  }
  try {
    // The worker holds the state, never the job: the job's end joins the worker.
    state->worker = std::thread([state, path, pixels = std::move(*pixels)] {
      try {
        FileIO::WriteAllBytes(path, EncodePng(pixels));
        state->outcome.store(ScreenshotJob::State::kSucceeded, std::memory_order_release);
      } catch (const std::exception& e) {
        state->Fail(e.what());
      }
    });
  } catch (const std::exception& e) {
    // Starting a std::thread can throw; the caller still gets a job, already finished and failed.
    state->Fail(std::string("no worker thread: ") + e.what());
  }
  return job;
}

std::vector<std::uint8_t> ScreenCapture::EncodePng(const ScreenPixels& pixels) {
  // Widening to size_t before multiplying keeps large sizes out of int arithmetic. A 2 by 3
  // picture must bring exactly 24 bytes.
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.rgba.size() != static_cast<std::size_t>(pixels.width) * pixels.height * 4)
    throw std::invalid_argument("PNG encoding: the pixel buffer does not match its size");
  return PngCodec::Encode(pixels.width, pixels.height, 4, pixels.rgba);
}

std::optional<ScreenPixels> ScreenCapture::DecodePng(const std::vector<std::uint8_t>& bytes) {
  // The codec judges the header (size limits, broken headers) before taking pixel memory.
  std::optional<PngImage> img = PngCodec::Decode(bytes);
  if (!img) return std::nullopt;
  ScreenPixels p;
  p.width = img->width;
  p.height = img->height;
  if (img->channels == 4) {
    p.rgba = std::move(img->pixels);
    return p;
  }
  // Other pictures are read as three bytes a pixel and widened to four, with alpha 255 for fully
  // opaque.
  p.rgba.resize(static_cast<std::size_t>(p.width) * p.height * 4);
  for (std::size_t i = 0, n = static_cast<std::size_t>(p.width) * p.height; i < n; ++i) {
    p.rgba[i * 4 + 0] = img->pixels[i * 3 + 0];
    p.rgba[i * 4 + 1] = img->pixels[i * 3 + 1];
    p.rgba[i * 4 + 2] = img->pixels[i * 3 + 2];
    p.rgba[i * 4 + 3] = 255;
  }
  return p;
}

}  // namespace tl
