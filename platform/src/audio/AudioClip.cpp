/*
 * Holds decoded audio and reads WAV and Ogg Vorbis files without an outside decoder. Decode uses
 * the installed decoder if there is one; otherwise DecodeBuiltIn tells the format from the first
 * bytes and reads just enough for the clip's length. ClipFile gives both format readers positioned
 * reads, and damaged input ends in an AudioDecodeError. The installed decoder is shared between
 * threads, so a mutex guards it.
 */
#include "platform/audio/AudioClip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace tl {

AudioClip::AudioClip(std::string name, AudioData data)
    : Object(std::move(name)), data_(std::make_shared<const AudioData>(std::move(data))) {}

// 66150 frames at 44100 Hz give 1.5 seconds. The division is done in double because float cannot
// hold every frame count above 16777216; a frequency of zero gives a length of 0.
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

// Little-endian. The top byte is widened to unsigned before the shift, as a value of 128 or more
// would not fit a signed int.
std::uint32_t U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// A clip file read piece by piece: the length of a clip needs only its headers.
class ClipFile {
 public:
  explicit ClipFile(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw AudioDecodeError(path + ": cannot open the file");
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd_);
      // The descriptor is closed by hand just before this, because the destructor does not run
      // when the constructor throws.
      throw AudioDecodeError(path + ": not a regular file");
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
  }
  ~ClipFile() { ::close(fd_); }
  ClipFile(const ClipFile&) = delete;
  ClipFile& operator=(const ClipFile&) = delete;

  std::uint64_t size() const { return size_; }
  // Up to `n` bytes at `offset` (fewer at the end of the file).
  std::size_t ReadAt(std::uint64_t offset, unsigned char* out, std::size_t n) const {
    std::size_t got = 0;
    while (got < n) {
      // pread takes its own offset and may return fewer bytes than asked, hence the loop. A signal
      // interruption is retried, and 0 means the end of the file.
      ssize_t r = ::pread(fd_, out + got, n - got, static_cast<off_t>(offset + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) throw AudioDecodeError(path_ + ": cannot read the file");
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    return got;
  }

 private:
  std::string path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

AudioData DecodeWav(const std::string& path, const ClipFile& f, bool withSamples) {
  AudioData d;
  int format = 0, bits = 0;
  // Skips "RIFF", the size field and "WAVE", 12 bytes in all, to the first chunk.
  std::uint64_t pos = 12;
  bool haveFmt = false;
  unsigned char head[8];
  while (pos + 8 <= f.size()) {
    f.ReadAt(pos, head, 8);
    const std::uint32_t size = U32(head + 4);
    // Cannot wrap below zero: the loop condition guarantees 8 bytes after pos.
    const std::uint64_t avail = f.size() - pos - 8;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      unsigned char body[26] = {};
      if (size < 16 || avail < 16) throw AudioDecodeError(path + ": truncated format chunk");
      // The first 16 bytes are required; up to 26 are read, to reach the sub-format at offset 24.
      // What a short chunk lacks stays zero.
      f.ReadAt(pos + 8, body, std::min<std::uint64_t>({size, avail, sizeof body}));
      format = U16(body);
      d.channels = U16(body + 2);
      d.frequency = static_cast<int>(U32(body + 4));
      bits = U16(body + 14);
      if (format == 0xFFFE && size >= 26) format = U16(body + 24);  // extensible: the sub-format
      haveFmt = true;
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (!haveFmt) throw AudioDecodeError(path + ": data before the format chunk");
      if (size > avail) throw AudioDecodeError(path + ": truncated (the data chunk runs past the end)");
      if (d.channels < 1 || d.frequency < 1 || !(format == 1 || format == 3))
        throw AudioDecodeError(path + ": unsupported WAV format");
      int bytes = bits / 8;
      if (bytes < 1 || bytes > 4 || (format == 3 && bytes != 4))
        throw AudioDecodeError(path + ": unsupported sample size");
      // For 16-bit stereo, 8820 bytes are 4410 samples and 2205 frames.
      std::size_t count = size / bytes;
      d.frames = static_cast<std::int64_t>(count / d.channels);
      if (!withSamples) return d;
      std::vector<unsigned char> raw(size);
      f.ReadAt(pos + 8, raw.data(), size);
      const unsigned char* data = raw.data();
      // Sized by whole frames, so an incomplete last frame is dropped.
      d.samples.resize(static_cast<std::size_t>(d.frames) * d.channels);
      for (std::size_t i = 0; i < d.samples.size(); ++i) {
        const unsigned char* s = data + i * bytes;
        float v = 0.0f;
        if (format == 3) {
          std::memcpy(&v, s, 4);
        } else if (bytes == 1) {
          // 8-bit WAV is unsigned with silence at 128: 0 becomes -1.0 and 128 becomes 0.0.
          v = (s[0] - 128) / 128.0f;
        } else if (bytes == 2) {
          v = static_cast<std::int16_t>(U16(s)) / 32768.0f;
        } else if (bytes == 3) {
          // The three bytes go to the top of the int, and the shift back down carries the sign: 00
          // 00 80 becomes -8388608, which is -1.0.
          std::int32_t x = (s[0] << 8 | s[1] << 16 | s[2] << 24) >> 8;
          v = x / 8388608.0f;
        } else {
          v = static_cast<float>(static_cast<std::int32_t>(U32(s)) / 2147483648.0);
        }
        d.samples[i] = v;
      }
      return d;
    }
    // Chunks are padded to an even length, so a size of 5 moves on by 14 bytes.
    pos += 8 + std::uint64_t{size} + (size & 1);
  }
  throw AudioDecodeError(path + ": truncated (no data chunk)");
}

// Ogg Vorbis: the rate and channels from the identification header, the length from the last
// page's granule position. Every page header is read to the end, so a cut file is noticed.
AudioData DecodeOggLength(const std::string& path, const ClipFile& f) {
  AudioData d;
  std::uint64_t pos = 0;
  std::int64_t granule = 0;
  bool first = true;
  // The fixed 27-byte page header plus the largest possible segment table.
  unsigned char page[27 + 255];
  while (pos < f.size()) {
    const std::size_t got = f.ReadAt(pos, page, sizeof page);
    if (got < 27 || std::memcmp(page, "OggS", 4) != 0)
      throw AudioDecodeError(path + ": truncated or damaged Ogg page");
    const int segments = page[26];
    if (got < 27u + segments) throw AudioDecodeError(path + ": truncated Ogg page");
    std::uint64_t body = 0;
    // The body length is the sum of the segment table: entries 255, 255 and 10 make 520 bytes.
    for (int i = 0; i < segments; ++i) body += page[27 + i];
    const std::uint64_t start = pos + 27 + segments;
    if (f.size() - start < body) throw AudioDecodeError(path + ": truncated Ogg page");
    std::int64_t g = 0;
    std::memcpy(&g, page + 6, 8);
    // Header pages carry 0 and a page on which no packet ends carries -1, so the last positive
    // value is kept.
    if (g > 0) granule = g;
    if (first) {
      unsigned char id[16];
      if (body < 16 || f.ReadAt(start, id, 16) < 16 || std::memcmp(id, "\x01vorbis", 7) != 0)
        throw AudioDecodeError(path + ": not an Ogg Vorbis stream");
      d.channels = id[11];
      d.frequency = static_cast<int>(U32(id + 12));
      first = false;
    }
    pos = start + body;
  }
  if (first || d.channels < 1 || d.frequency < 1) throw AudioDecodeError(path + ": not an Ogg Vorbis stream");
  d.frames = granule;
  return d;
}
}  // namespace

AudioData AudioClip::DecodeBuiltIn(const std::string& path, bool withSamples) {
  ClipFile f(path);
  unsigned char b[12] = {};
  const std::size_t got = f.ReadAt(0, b, sizeof b);
  if (got >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0)
    return DecodeWav(path, f, withSamples);
  // withSamples has no effect on Ogg: the result has a length, rate and channels but no samples.
  if (got >= 4 && std::memcmp(b, "OggS", 4) == 0) return DecodeOggLength(path, f);
  throw AudioDecodeError(path + ": not a WAV or Ogg Vorbis file");
}

AudioData AudioClip::Decode(const std::string& path) {
  // Copied under the lock and called outside it, so a long decode does not block SetDecoder, and
  // replacing the decoder does not disturb a running one.
  Decoder d;
  {
    std::lock_guard<std::mutex> lock(DecoderMutex());
    d = InstalledDecoder();
  }
  // Without a decoder for playing (headless) the clock needs only the clip's length.
  return d ? d(path) : DecodeBuiltIn(path, false);
}

bool AudioClip::DecodesSamples() {
  std::lock_guard<std::mutex> lock(DecoderMutex());
  return static_cast<bool>(InstalledDecoder());
}

// Affects later Decode calls. An empty decoder switches back to reading the length alone.
void AudioClip::SetDecoder(Decoder decoder) {
  std::lock_guard<std::mutex> lock(DecoderMutex());
  InstalledDecoder() = std::move(decoder);
}

}  // namespace tl
