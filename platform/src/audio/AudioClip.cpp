#include "platform/audio/AudioClip.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

namespace tl {

AudioClip::AudioClip(std::string name, AudioData data)
    : Object(std::move(name)), data_(std::make_shared<const AudioData>(std::move(data))) {}

float AudioClip::length() const {
  return data_->frequency > 0 ? static_cast<float>(static_cast<double>(data_->frames) / data_->frequency)
                              : 0.0f;
}

namespace {
std::mutex& DecoderMutex() {
  static std::mutex m;
  return m;
}
AudioClip::Decoder& InstalledDecoder() {
  static AudioClip::Decoder d;
  return d;
}

std::uint32_t U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw AudioDecodeError(path + ": cannot open the file");
  // One read of the whole file (a character-by-character copy cost milliseconds per clip at
  // start-up).
  const std::streamoff size = in.tellg();
  if (size < 0) throw AudioDecodeError(path + ": cannot read the file");
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
    throw AudioDecodeError(path + ": cannot read the file");
  return bytes;
}

AudioData DecodeWav(const std::string& path, const std::vector<unsigned char>& b) {
  AudioData d;
  int format = 0, bits = 0;
  std::size_t pos = 12;
  bool haveFmt = false;
  while (pos + 8 <= b.size()) {
    std::uint32_t size = U32(&b[pos + 4]);
    const unsigned char* body = &b[pos + 8];
    std::size_t avail = b.size() - pos - 8;
    if (std::memcmp(&b[pos], "fmt ", 4) == 0) {
      if (size < 16 || avail < 16) throw AudioDecodeError(path + ": truncated format chunk");
      format = U16(body);
      d.channels = U16(body + 2);
      d.frequency = static_cast<int>(U32(body + 4));
      bits = U16(body + 14);
      if (format == 0xFFFE && size >= 26) format = U16(body + 24);  // extensible: the sub-format
      haveFmt = true;
    } else if (std::memcmp(&b[pos], "data", 4) == 0) {
      if (!haveFmt) throw AudioDecodeError(path + ": data before the format chunk");
      if (size > avail) throw AudioDecodeError(path + ": truncated (the data chunk runs past the end)");
      if (d.channels < 1 || d.frequency < 1 || !(format == 1 || format == 3))
        throw AudioDecodeError(path + ": unsupported WAV format");
      int bytes = bits / 8;
      if (bytes < 1 || bytes > 4 || (format == 3 && bytes != 4))
        throw AudioDecodeError(path + ": unsupported sample size");
      std::size_t count = size / bytes;
      d.frames = static_cast<std::int64_t>(count / d.channels);
      d.samples.resize(static_cast<std::size_t>(d.frames) * d.channels);
      for (std::size_t i = 0; i < d.samples.size(); ++i) {
        const unsigned char* s = body + i * bytes;
        float v = 0.0f;
        if (format == 3) {
          std::memcpy(&v, s, 4);
        } else if (bytes == 1) {
          v = (s[0] - 128) / 128.0f;
        } else if (bytes == 2) {
          v = static_cast<std::int16_t>(U16(s)) / 32768.0f;
        } else if (bytes == 3) {
          std::int32_t x = (s[0] << 8 | s[1] << 16 | s[2] << 24) >> 8;
          v = x / 8388608.0f;
        } else {
          v = static_cast<float>(static_cast<std::int32_t>(U32(s)) / 2147483648.0);
        }
        d.samples[i] = v;
      }
      return d;
    }
    pos += 8 + size + (size & 1);
  }
  throw AudioDecodeError(path + ": truncated (no data chunk)");
}

// Ogg Vorbis: the rate and channels from the identification header, the length from the last
// page's granule position. Pages are walked to the end, so a cut file is noticed.
AudioData DecodeOggLength(const std::string& path, const std::vector<unsigned char>& b) {
  AudioData d;
  std::size_t pos = 0;
  std::int64_t granule = 0;
  bool first = true;
  while (pos < b.size()) {
    if (b.size() - pos < 27 || std::memcmp(&b[pos], "OggS", 4) != 0)
      throw AudioDecodeError(path + ": truncated or damaged Ogg page");
    int segments = b[pos + 26];
    if (b.size() - pos < 27u + segments) throw AudioDecodeError(path + ": truncated Ogg page");
    std::size_t body = 0;
    for (int i = 0; i < segments; ++i) body += b[pos + 27 + i];
    std::size_t start = pos + 27 + segments;
    if (b.size() - start < body) throw AudioDecodeError(path + ": truncated Ogg page");
    std::int64_t g = 0;
    std::memcpy(&g, &b[pos + 6], 8);
    if (g > 0) granule = g;
    if (first) {
      if (body < 16 || std::memcmp(&b[start], "\x01vorbis", 7) != 0)
        throw AudioDecodeError(path + ": not an Ogg Vorbis stream");
      d.channels = b[start + 11];
      d.frequency = static_cast<int>(U32(&b[start + 12]));
      first = false;
    }
    pos = start + body;
  }
  if (first || d.channels < 1 || d.frequency < 1) throw AudioDecodeError(path + ": not an Ogg Vorbis stream");
  d.frames = granule;
  return d;
}
}  // namespace

AudioData AudioClip::DecodeBuiltIn(const std::string& path) {
  std::vector<unsigned char> b = ReadFile(path);
  if (b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(&b[8], "WAVE", 4) == 0)
    return DecodeWav(path, b);
  if (b.size() >= 4 && std::memcmp(b.data(), "OggS", 4) == 0) return DecodeOggLength(path, b);
  throw AudioDecodeError(path + ": not a WAV or Ogg Vorbis file");
}

AudioData AudioClip::Decode(const std::string& path) {
  Decoder d;
  {
    std::lock_guard<std::mutex> lock(DecoderMutex());
    d = InstalledDecoder();
  }
  return d ? d(path) : DecodeBuiltIn(path);
}

void AudioClip::SetDecoder(Decoder decoder) {
  std::lock_guard<std::mutex> lock(DecoderMutex());
  InstalledDecoder() = std::move(decoder);
}

}  // namespace tl
