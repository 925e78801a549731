// Compression / DeCompression of a 10 KB save text, in process (MB/s of the plain text).
//
// The same executable is the whole-process peer of gzip for bench/codec_compare.sh:
//   codec_bench --sample       writes the save text to stdout
//   codec_bench --compress     stdin text -> stdout compressed form
//   codec_bench --decompress   stdin compressed form -> stdout text
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "persistence/StringExtensions.h"
#include "platform/core/Random.h"

namespace {

// A save file of about 10 KB: compact JSON of tagged entries with a grid of fighters.
std::string SaveText() {
  tl::PseudoRandom rnd(20);
  std::string s = "{\"entries\":[";
  for (int i = 0; s.size() < 10 * 1024 - 200; ++i) {
    if (i) s += ',';
    s += "{\"tag\":\"PLAYER_INFO_" + std::to_string(i) +
         "\",\"value\":\"{\\\"posIndex\\\":" + std::to_string(rnd.Next(15)) +
         ",\\\"level\\\":" + std::to_string(rnd.Next(1, 40)) +
         ",\\\"hp\\\":" + std::to_string(rnd.Next(100, 99999)) + "}\"}";
  }
  s += "],\"STAGE_NUM\":37,\"COIN_NUM\":1234567}";
  return s;
}

const std::string& Sample() {
  static const std::string text = SaveText();
  return text;
}

void BM_Compression(benchmark::State& state) {
  const std::string& text = Sample();
  for (auto _ : state) benchmark::DoNotOptimize(tl::StringExtensions::Compression(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.counters["packed_bytes"] =
      static_cast<double>(tl::StringExtensions::Compression(text).size());
}
BENCHMARK(BM_Compression);

void BM_DeCompression(benchmark::State& state) {
  const std::string& text = Sample();
  std::string packed = tl::StringExtensions::Compression(text);
  for (auto _ : state) benchmark::DoNotOptimize(tl::StringExtensions::DeCompression(packed));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
BENCHMARK(BM_DeCompression);

std::string ReadStdin() {
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && argv[1][0] == '-' && argv[1][1] == '-' && std::strchr(argv[1], '=') == nullptr &&
      std::strncmp(argv[1], "--benchmark", 11) != 0) {
    std::ios::sync_with_stdio(false);
    std::string mode = argv[1];
    try {
      if (mode == "--sample") {
        std::cout << Sample();
      } else if (mode == "--compress") {
        std::cout << tl::StringExtensions::Compression(ReadStdin());
      } else if (mode == "--decompress") {
        std::cout << tl::StringExtensions::DeCompression(ReadStdin());
      } else {
        std::cerr
            << "usage: codec_bench [--sample | --compress | --decompress | benchmark flags]\n";
        return 2;
      }
    } catch (const std::exception& e) {
      std::cerr << "codec_bench: " << e.what() << "\n";
      return 1;
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
