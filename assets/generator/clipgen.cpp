// Makes the game's sounds: short effects and one music loop per mode, synthesised from
// oscillators, noise and envelopes. Effects are 16-bit mono WAV files (short, and their attacks
// stay exact); the music loops are Ogg Vorbis, a tenth of the size. Deterministic: the same build
// always writes the same bytes.
//
//   clipgen OUTPUT_DIR
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sndfile.h>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<double>;

struct Noise {
  std::uint32_t state = 0x12345678u;
  double Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state / 4294967295.0) * 2.0 - 1.0;
  }
};

Buffer Silence(double seconds) { return Buffer(static_cast<std::size_t>(std::lround(seconds * kRate)), 0.0); }

// Adds a tone from `start` for `length` seconds: frequency sweeping from f0 to f1, attack and an
// exponential decay, a little of the second and third harmonic.
void Tone(Buffer& b, double start, double length, double f0, double f1, double gain, double attack = 0.005,
          double decay = 8.0, double bright = 0.3) {
  std::size_t s0 = static_cast<std::size_t>(start * kRate);
  std::size_t n = static_cast<std::size_t>(length * kRate);
  double phase = 0.0;
  for (std::size_t i = 0; i < n && s0 + i < b.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double f = f0 + (f1 - f0) * (t / length);
    phase += 2.0 * kPi * f / kRate;
    double env = std::min(1.0, t / attack) * std::exp(-decay * t);
    double tail = std::min(1.0, (length - t) / 0.01);  // ends at zero: no click
    double v = std::sin(phase) + bright * 0.5 * std::sin(2 * phase) + bright * 0.25 * std::sin(3 * phase);
    b[s0 + i] += gain * env * tail * v;
  }
}

void NoiseBurst(Buffer& b, double start, double length, double gain, double decay, double lowpass, Noise& rng) {
  std::size_t s0 = static_cast<std::size_t>(start * kRate);
  std::size_t n = static_cast<std::size_t>(length * kRate);
  double y = 0.0;
  for (std::size_t i = 0; i < n && s0 + i < b.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    y += lowpass * (rng.Next() - y);
    double tail = std::min(1.0, (length - t) / 0.005);
    b[s0 + i] += gain * std::exp(-decay * t) * tail * y;
  }
}

double Note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

void Write(const std::string& path, Buffer b, double peak = 0.8) {
  double m = 1e-9;
  for (double v : b) m = std::max(m, std::abs(v));
  double k = peak / m;
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  std::uint32_t bytes = static_cast<std::uint32_t>(b.size() * 2);
  f.write("RIFF", 4);
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(bytes);
  for (double v : b) {
    long s = std::lround(std::clamp(v * k, -1.0, 1.0) * 32767.0);
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(s)));
  }
  if (!f) throw std::runtime_error("cannot write " + path);
}

// The encoder picks a random stream serial number: every page gets a fixed one (and its
// checksum again) so the same build writes the same bytes.
void FixOggSerial(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), {});
  in.close();
  std::uint32_t table[256];
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i << 24;
    for (int k = 0; k < 8; ++k) r = r & 0x80000000u ? (r << 1) ^ 0x04c11db7u : r << 1;
    table[i] = r;
  }
  std::size_t pos = 0;
  while (pos + 27 <= b.size() && b.compare(pos, 4, "OggS") == 0) {
    const auto segments = static_cast<unsigned char>(b[pos + 26]);
    std::size_t size = 27 + segments;
    for (std::size_t i = 0; i < segments && pos + 27 + i < b.size(); ++i)
      size += static_cast<unsigned char>(b[pos + 27 + i]);
    if (pos + size > b.size()) throw std::runtime_error("cannot read back " + path);
    const char serial[4] = {'T', 'L', 'n', 'e'};
    std::copy(serial, serial + 4, &b[pos + 14]);
    std::fill(&b[pos + 22], &b[pos + 26], '\0');
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i)
      crc = (crc << 8) ^ table[((crc >> 24) ^ static_cast<unsigned char>(b[pos + i])) & 0xFF];
    for (int k = 0; k < 4; ++k) b[pos + 22 + k] = static_cast<char>(crc >> (8 * k));
    pos += size;
  }
  if (pos != b.size()) throw std::runtime_error("cannot read back " + path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(b.data(), static_cast<std::streamsize>(b.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A music loop as Ogg Vorbis. The last page's position gives the exact length back, so the
// loop keeps its length in whole bars.
void WriteOgg(const std::string& path, Buffer b, double peak) {
  double m = 1e-9;
  for (double v : b) m = std::max(m, std::abs(v));
  std::vector<float> samples(b.size());
  for (std::size_t i = 0; i < b.size(); ++i)
    samples[i] = static_cast<float>(std::clamp(b[i] * peak / m, -1.0, 1.0));
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
  double quality = 0.4;  // about 64 kbit/s for 22 kHz mono: clean for synthesised music
  sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  const auto frames = static_cast<sf_count_t>(samples.size());
  const sf_count_t written = sf_writef_float(f, samples.data(), frames);
  const int closed = sf_close(f);
  if (written != frames || closed != 0) throw std::runtime_error("cannot write " + path);
  FixOggSerial(path);
}

// A loop of whole bars: every note ends inside its bar, so the end joins the start without a
// click; the bass drone has a whole number of cycles over the loop.
Buffer MusicLoop(double bpm, const std::vector<int>& chords, const std::vector<int>& melody, int bars,
                 double drive, std::uint32_t seed) {
  double beat = 60.0 / bpm;
  double length = bars * 4 * beat;
  Buffer b = Silence(length);
  Noise rng{seed};
  for (int bar = 0; bar < bars; ++bar) {
    int root = chords[bar % chords.size()];
    double t0 = bar * 4 * beat;
    for (int k = 0; k < 4; ++k) {
      // Bass on every beat, a chord stab on the off-beats, hats on eighths, a kick on 1 and 3.
      Tone(b, t0 + k * beat, beat * 0.9, Note(root - 24), Note(root - 24), 0.35, 0.004, 3.0, 0.6);
      Tone(b, t0 + (k + 0.5) * beat, beat * 0.45, Note(root), Note(root), 0.10, 0.004, 6.0, drive);
      Tone(b, t0 + (k + 0.5) * beat, beat * 0.45, Note(root + 4), Note(root + 4), 0.08, 0.004, 6.0, drive);
      Tone(b, t0 + (k + 0.5) * beat, beat * 0.45, Note(root + 7), Note(root + 7), 0.08, 0.004, 6.0, drive);
      NoiseBurst(b, t0 + k * beat, beat * 0.2, 0.06, 40.0, 0.9, rng);
      NoiseBurst(b, t0 + (k + 0.5) * beat, beat * 0.15, 0.04, 50.0, 0.9, rng);
      if (k % 2 == 0) Tone(b, t0 + k * beat, beat * 0.5, 120.0, 45.0, 0.5, 0.002, 9.0, 0.0);
    }
    for (int k = 0; k < 8; ++k) {
      int n = melody[(bar * 8 + k) % melody.size()];
      if (n == -100) continue;  // rest
      Tone(b, t0 + k * beat * 0.5, beat * 0.48, Note(n + 12), Note(n + 12), 0.16, 0.01, 4.0, 0.4);
    }
  }
  double seconds = static_cast<double>(b.size()) / kRate;
  double drone = std::round(55.0 * seconds) / seconds;
  for (std::size_t i = 0; i < b.size(); ++i)
    b[i] += 0.05 * std::sin(2.0 * kPi * drone * static_cast<double>(i) / kRate);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: clipgen OUTPUT_DIR\n");
    return 2;
  }
  namespace fs = std::filesystem;
  fs::path out = argv[1];
  fs::create_directories(out / "SE");
  fs::create_directories(out / "BGM");
  auto se = [&](const char* name, double seconds, const std::function<void(Buffer&, Noise&)>& make) {
    Buffer b = Silence(seconds);
    Noise rng;
    make(b, rng);
    Write((out / "SE" / (std::string(name) + ".wav")).string(), std::move(b));
  };
  try {
    se("merge_pop", 0.25, [](Buffer& b, Noise&) {
      Tone(b, 0.0, 0.12, 300, 900, 1.0, 0.002, 18);
      Tone(b, 0.06, 0.18, 900, 1300, 0.6, 0.002, 20);
    });
    se("purchase", 0.35, [](Buffer& b, Noise&) {
      Tone(b, 0.0, 0.15, Note(12), Note(12), 0.8, 0.003, 10);
      Tone(b, 0.1, 0.25, Note(19), Note(19), 0.8, 0.003, 9);
    });
    se("slash", 0.22, [](Buffer& b, Noise& r) { NoiseBurst(b, 0.0, 0.22, 1.0, 14, 0.35, r); });
    se("sword_hit", 0.3, [](Buffer& b, Noise& r) {
      NoiseBurst(b, 0.0, 0.08, 0.9, 30, 0.8, r);
      Tone(b, 0.0, 0.3, 1800, 1700, 0.5, 0.001, 12, 0.8);
      Tone(b, 0.0, 0.3, 2650, 2600, 0.3, 0.001, 14, 0.2);
    });
    se("shot", 0.18, [](Buffer& b, Noise& r) {
      NoiseBurst(b, 0.0, 0.18, 1.0, 25, 0.6, r);
      Tone(b, 0.0, 0.1, 400, 90, 0.8, 0.001, 20, 0.0);
    });
    se("bullet_hit", 0.12, [](Buffer& b, Noise& r) {
      NoiseBurst(b, 0.0, 0.12, 0.8, 40, 0.9, r);
      Tone(b, 0.0, 0.08, 700, 300, 0.5, 0.001, 30);
    });
    se("enemy_fall", 0.5, [](Buffer& b, Noise& r) {
      Tone(b, 0.0, 0.45, 260, 70, 0.9, 0.005, 5, 0.5);
      NoiseBurst(b, 0.3, 0.2, 0.5, 20, 0.2, r);
    });
    se("coins", 0.4, [](Buffer& b, Noise&) {
      for (int i = 0; i < 4; ++i) Tone(b, i * 0.07, 0.15, Note(24 + (i % 2) * 5), Note(24 + (i % 2) * 5), 0.6, 0.001, 20, 0.6);
    });
    se("chest_open", 0.7, [](Buffer& b, Noise& r) {
      NoiseBurst(b, 0.0, 0.15, 0.5, 15, 0.15, r);
      for (int i = 0; i < 5; ++i) Tone(b, 0.1 + i * 0.08, 0.3, Note(12 + i * 3), Note(12 + i * 3), 0.5, 0.002, 8);
    });
    se("win", 1.6, [](Buffer& b, Noise&) {
      int notes[] = {0, 4, 7, 12, 7, 12, 16};
      for (int i = 0; i < 7; ++i) Tone(b, i * 0.14, i == 6 ? 0.7 : 0.2, Note(notes[i]), Note(notes[i]), 0.7, 0.005, i == 6 ? 3 : 8);
    });
    se("lose", 1.4, [](Buffer& b, Noise&) {
      int notes[] = {0, -2, -5, -9};
      for (int i = 0; i < 4; ++i) Tone(b, i * 0.25, i == 3 ? 0.6 : 0.3, Note(notes[i]), Note(notes[i] - (i == 3 ? 1 : 0)), 0.7, 0.01, 4);
    });
    se("button", 0.06, [](Buffer& b, Noise&) { Tone(b, 0.0, 0.06, 1500, 1200, 1.0, 0.001, 60, 0.2); });
    se("toggle", 0.08, [](Buffer& b, Noise&) {
      Tone(b, 0.0, 0.04, 1100, 1100, 1.0, 0.001, 80, 0.2);
      Tone(b, 0.035, 0.045, 1650, 1650, 0.8, 0.001, 80, 0.2);
    });
    // Warriors: driving, in A minor, 12 bars at 132 bpm (21.8 s). Gunners: 10 bars at 110 bpm
    // (21.8 s), in D, lighter.
    WriteOgg((out / "BGM" / "warrior.ogg").string(),
          MusicLoop(132, {0, -4, 3, -2}, {12, -100, 15, 12, 10, 12, -100, 7, 8, 7, 5, 3, 5, 7, -100, 3}, 12, 0.7, 11),
          0.6);
    WriteOgg((out / "BGM" / "gunner.ogg").string(),
          MusicLoop(110, {5, 10, 0, 7}, {17, 19, 21, -100, 24, 21, 19, 17, 14, -100, 17, 19, 21, 19, 17, -100}, 10, 0.2, 23),
          0.6);
    // The result screen: bright and calm, 8 bars at 96 bpm (20 s).
    WriteOgg((out / "BGM" / "result.ogg").string(),
          MusicLoop(96, {3, 8, 0, 10}, {15, 19, 22, 19, 27, -100, 22, 19, 20, 24, 27, -100, 22, 19, 15, -100}, 8, 0.1, 31),
          0.55);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "clipgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
