#pragma once
// Module audio: clips, sources with their virtual playback clock, mixer groups, and the hooks a
// backend uses to make them heard. Uses core.
// A decoded sound: its sample rate, channel count and length, and (when decoded in full) its
// samples as interleaved floats. Clips are engine assets (Object::CreateInstance).
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace tl {

// A clip file that cannot be read or is not audio (the message names the file).
class AudioDecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a decoder makes of a file; samples may be empty when only the length is known.
struct AudioData {
  int frequency = 0;
  int channels = 0;
  std::int64_t frames = 0;
  std::vector<float> samples;  // interleaved, frames × channels values, or empty
};

class AudioClip : public Object {
 public:
  AudioClip(std::string name, AudioData data);
  AudioClip(const AudioClip&) = delete;

  float length() const;  // seconds
  int frequency() const { return data_->frequency; }
  int channels() const { return data_->channels; }
  std::int64_t samples() const { return data_->frames; }
  bool hasSamples() const { return !data_->samples.empty(); }
  const std::shared_ptr<const AudioData>& data() const { return data_; }

  // Reads a clip file with the installed decoder (thread-safe; throws AudioDecodeError).
  // Without one (headless) only the length is read, from the file's headers.
  static AudioData Decode(const std::string& path);
  // The window backend installs a full decoder. The built-in one reads WAV (PCM 8/16/24/32-bit
  // or float), with its samples when asked, and the length of Ogg Vorbis files from their pages.
  using Decoder = std::function<AudioData(const std::string& path)>;
  static void SetDecoder(Decoder decoder);
  // Whether loads decode the samples (a decoder is installed), not only the length.
  static bool DecodesSamples();
  static AudioData DecodeBuiltIn(const std::string& path, bool withSamples = true);

 private:
  std::shared_ptr<const AudioData> data_;
};

}  // namespace tl
