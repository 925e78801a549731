// InfiniteFloat throughput on a seeded stream of big numbers: add, multiply, compare and a
// 2-decimal display, each over consecutive pairs (x[i], x[i + 1]) of the whole stream.
//
//   infinite_float_bench --write-stream=FILE [--count=N]   writes the stream and exits
//   infinite_float_bench [--stream=FILE] [benchmark flags]  measures (in-memory stream if none)
//
// Stream file: little-endian records of a float32 signed mantissa in [1, 10) and an int32
// power of ten in [-300, 3000]; one value in eight is negative. scripts/bench-infinite-float
// runs this beside the peer library on the same file, pinned to one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/InfiniteFloat.h"

namespace {

struct Record {
  float mantissa;
  std::int32_t exponent;
};
static_assert(sizeof(Record) == 8);

std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::vector<Record> Generate(std::size_t count, std::uint64_t seed) {
  std::vector<Record> out(count);
  std::uint64_t state = seed;
  for (Record& r : out) {
    const std::uint64_t a = SplitMix(state), b = SplitMix(state);
    float m = 1.0f + 9.0f * static_cast<float>((a >> 40) * 0x1.0p-24);  // [1, 10)
    if (m >= 10.0f) m = 9.999999f;
    if ((b & 7) == 0) m = -m;
    r.mantissa = m;
    r.exponent = static_cast<std::int32_t>(-300 + static_cast<std::int64_t>((b >> 3) % 3301));
  }
  return out;
}

std::vector<Record> ReadStream(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot open stream file " + path);
  const auto size = static_cast<std::size_t>(in.tellg());
  if (size % sizeof(Record) != 0) throw std::runtime_error("truncated stream file " + path);
  std::vector<Record> out(size / sizeof(Record));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
  if (!in) throw std::runtime_error("cannot read stream file " + path);
  return out;
}

void WriteStream(const std::string& path, const std::vector<Record>& records) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(records.data()),
            static_cast<std::streamsize>(records.size() * sizeof(Record)));
  if (!out) throw std::runtime_error("cannot write stream file " + path);
}

std::vector<tl::InfiniteFloat> gValues;

void Finish(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(gValues.size() - 1));
}

void Add(benchmark::State& state) {
  const tl::InfiniteFloat* x = gValues.data();
  const std::size_t n = gValues.size() - 1;
  for (auto _ : state) {
    std::int64_t indexSum = 0;
    float valueSum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
      const tl::InfiniteFloat r = x[i] + x[i + 1];
      indexSum += r.index;
      valueSum += r.value;
    }
    benchmark::DoNotOptimize(indexSum);
    benchmark::DoNotOptimize(valueSum);
  }
  Finish(state);
}

void Multiply(benchmark::State& state) {
  const tl::InfiniteFloat* x = gValues.data();
  const std::size_t n = gValues.size() - 1;
  for (auto _ : state) {
    std::int64_t indexSum = 0;
    float valueSum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
      const tl::InfiniteFloat r = x[i] * x[i + 1];
      indexSum += r.index;
      valueSum += r.value;
    }
    benchmark::DoNotOptimize(indexSum);
    benchmark::DoNotOptimize(valueSum);
  }
  Finish(state);
}

void Compare(benchmark::State& state) {
  const tl::InfiniteFloat* x = gValues.data();
  const std::size_t n = gValues.size() - 1;
  for (auto _ : state) {
    std::size_t less = 0;
    for (std::size_t i = 0; i < n; ++i) less += x[i] < x[i + 1];
    benchmark::DoNotOptimize(less);
  }
  Finish(state);
}

void Display(benchmark::State& state) {
  const tl::InfiniteFloat* x = gValues.data();
  const std::size_t n = gValues.size() - 1;
  for (auto _ : state) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < n; ++i) length += x[i].ToString(2).size();
    benchmark::DoNotOptimize(length);
  }
  Finish(state);
}

}  // namespace

int main(int argc, char** argv) {
  std::string streamPath, writePath;
  std::size_t count = 10000000;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--stream="))
      streamPath = arg.substr(9);
    else if (arg.starts_with("--write-stream="))
      writePath = arg.substr(15);
    else if (arg.starts_with("--count="))
      count = std::stoul(std::string(arg.substr(8)));
    else
      rest.push_back(argv[i]);
  }
  constexpr std::uint64_t kSeed = 20240611;
  if (!writePath.empty()) {
    WriteStream(writePath, Generate(count, kSeed));
    return 0;
  }
  const std::vector<Record> records = streamPath.empty() ? Generate(count, kSeed)
                                                         : ReadStream(streamPath);
  if (records.size() < 2) {
    std::fprintf(stderr, "the stream needs at least two values\n");
    return 1;
  }
  gValues.reserve(records.size());
  for (const Record& r : records)
    gValues.push_back(tl::InfiniteFloat::CreateInstance(r.mantissa, r.exponent));

  using Fn = void (*)(benchmark::State&);
  const std::pair<const char*, Fn> cases[] = {
      {"add", Add}, {"multiply", Multiply}, {"compare", Compare}, {"display", Display}};
  for (auto [name, fn] : cases)
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->MinTime(1.0);
  int benchArgc = static_cast<int>(rest.size());
  benchmark::Initialize(&benchArgc, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
