// InfiniteFloat throughput on a seeded stream of big numbers: add, multiply, compare and a
// 2-decimal display, each over consecutive pairs (x[i], x[i + 1]) of the whole stream.
//
//   infinite_float_bench --write-stream=FILE [--count=N]   writes the stream and exits
//   infinite_float_bench [--stream=FILE] [benchmark flags]  measures (in-memory stream if none)
//   infinite_float_bench --serve --stream=FILE              answers timing requests on stdin
//
// Stream file: little-endian records of a float32 signed mantissa in [1, 10) and an int32
// power of ten in [-300, 3000]; one value in eight is negative.
//
// Serve mode is the C++ half of scripts/bench-infinite-float: bench/peer/paired.js starts it
// on the same core as the peer library and alternates the two sides slice by slice, so both
// see the same machine. Each request line "OP SECONDS" (OP one of add, multiply, compare,
// display) runs whole passes over the stream for at least SECONDS and answers one line with
// the operations per second; "quit" or the end of input stops it. Before the first request
// every operation makes one untimed pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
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

// One pass of each operation over the stream; the result only keeps the work observable.
double PassAdd() {
  const tl::InfiniteFloat* x = gValues.data();
  const std::size_t n = gValues.size() - 1;
  std::int64_t indexSum = 0;
  float valueSum = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const tl::InfiniteFloat r = x[i] + x[i + 1];
    indexSum += r.index;
    valueSum += r.value;
  }
  return static_cast<double>(indexSum) + valueSum;
}

double PassMultiply() {
  const tl::InfiniteFloat* x = gValues.data();
  const std::size_t n = gValues.size() - 1;
  std::int64_t indexSum = 0;
  float valueSum = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const tl::InfiniteFloat r = x[i] * x[i + 1];
    indexSum += r.index;
    valueSum += r.value;
  }
  return static_cast<double>(indexSum) + valueSum;
}

double PassCompare() {
  const tl::InfiniteFloat* x = gValues.data();
  const std::size_t n = gValues.size() - 1;
  std::size_t less = 0;
  for (std::size_t i = 0; i < n; ++i) less += x[i] < x[i + 1];
  return static_cast<double>(less);
}

double PassDisplay() {
  const tl::InfiniteFloat* x = gValues.data();
  const std::size_t n = gValues.size() - 1;
  std::size_t length = 0;
  for (std::size_t i = 0; i < n; ++i) length += x[i].ToString(2).size();
  return static_cast<double>(length);
}

using Pass = double (*)();
const std::pair<const char*, Pass> kOps[] = {
    {"add", PassAdd}, {"multiply", PassMultiply}, {"compare", PassCompare}, {"display", PassDisplay}};

void Measure(benchmark::State& state, Pass pass) {
  for (auto _ : state) benchmark::DoNotOptimize(pass());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(gValues.size() - 1));
}

// Answers "OP SECONDS" lines with whole passes' operations per second (see the file comment).
int Serve() {
  double sink = 0.0;
  for (auto [name, pass] : kOps) sink += pass();
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream request(line);
    std::string op;
    double seconds = 0.0;
    request >> op >> seconds;
    if (op == "quit") break;
    Pass pass = nullptr;
    for (auto [name, p] : kOps)
      if (op == name) pass = p;
    if (!pass || !(seconds > 0.0)) {
      std::fprintf(stderr, "bad request: %s\n", line.c_str());
      return 2;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::int64_t passes = 0;
    double elapsed = 0.0;
    do {
      sink += pass();
      ++passes;
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    std::printf("%.6e\n", static_cast<double>(passes) * static_cast<double>(gValues.size() - 1) /
                                elapsed);
    std::fflush(stdout);
  }
  benchmark::DoNotOptimize(sink);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string streamPath, writePath;
  std::size_t count = 10000000;
  bool serve = false;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--stream="))
      streamPath = arg.substr(9);
    else if (arg.starts_with("--write-stream="))
      writePath = arg.substr(15);
    else if (arg == "--serve")
      serve = true;
    else if (arg.starts_with("--count="))
      count = std::stoul(std::string(arg.substr(8)));
    else
      rest.push_back(argv[i]);
  }
  constexpr std::uint64_t kSeed = 20240611;
  if (!writePath.empty()) {
    try {
      WriteStream(writePath, Generate(count, kSeed));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    return 0;
  }
  std::vector<Record> records;
  try {
    records = streamPath.empty() ? Generate(count, kSeed) : ReadStream(streamPath);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  if (records.size() < 2) {
    std::fprintf(stderr, "the stream needs at least two values\n");
    return 1;
  }
  gValues.reserve(records.size());
  for (const Record& r : records)
    gValues.push_back(tl::InfiniteFloat::CreateInstance(r.mantissa, r.exponent));

  if (serve) return Serve();

  for (auto [name, pass] : kOps)
    benchmark::RegisterBenchmark(name, Measure, pass)->Unit(benchmark::kMillisecond)->MinTime(1.0);
  int benchArgc = static_cast<int>(rest.size());
  benchmark::Initialize(&benchArgc, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
