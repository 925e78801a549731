#pragma once
// Clip files and a catalogue for tests: mono 16-bit WAV files of given lengths, written into a
// temporary folder that becomes the asset catalogue's only root.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets/AssetCatalogue.h"

namespace tl::test {

inline void WriteWav(const std::string& path, double seconds, int rate = 8000, double hz = 440.0) {
  auto frames = static_cast<std::uint32_t>(std::lround(seconds * rate));
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + frames * 2);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(frames * 2);
  for (std::uint32_t i = 0; i < frames; ++i)
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(12000 * std::sin(6.283185307 * hz * i / rate))));
}

// Writes each (address, seconds) as "<address>.wav" under `dir` and a catalogue listing them,
// loads it and makes `dir` the search root.
inline void MakeClipCatalogue(const std::string& dir, const std::vector<std::pair<std::string, double>>& clips) {
  std::string json = "{\"assets\":[";
  for (std::size_t i = 0; i < clips.size(); ++i) {
    std::string file = clips[i].first;
    for (char& c : file)
      if (c == '/') c = '_';
    file += ".wav";
    WriteWav(dir + "/" + file, clips[i].second);
    json += std::string(i ? "," : "") + "{\"address\":\"" + clips[i].first +
            "\",\"type\":\"AudioClip\",\"file\":\"" + file + "\"}";
  }
  json += "]}";
  std::ofstream(dir + "/catalogue.json") << json;
  AssetCatalogue::Clear();
  AssetCatalogue::Load(dir + "/catalogue.json");
  AssetCatalogue::AddSearchRoot(dir);
}

}  // namespace tl::test
