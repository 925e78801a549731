/*
 * Generates pseudo-random numbers from a 64-bit state that moves on by a fixed odd constant per
 * draw and is then scrambled into the output. Integers and floats come from the same bit source,
 * so mixing kinds of draw still consumes one sequence. The static functions share one generator,
 * seeded from the clock until InitState replaces it.
 */
#include "platform/core/Random.h"

#include <atomic>
#include <chrono>

namespace tl {
namespace {

std::uint64_t SplitMix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::uint64_t ClockSeed() {
  static std::atomic<std::uint64_t> counter{0};
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  // The counter keeps two generators built within the same clock tick from getting equal seeds.
  return SplitMix(static_cast<std::uint64_t>(now) ^ (counter.fetch_add(1) * 0x632BE59BD9B4E019ull));
}

}  // namespace

PseudoRandom::PseudoRandom() : state_(ClockSeed()) {}
// Going through uint32 avoids sign extension: seed -1 enters the mixer as 4294967295.
PseudoRandom::PseudoRandom(int seed) : state_(SplitMix(static_cast<std::uint32_t>(seed))) {}

std::uint64_t PseudoRandom::NextBits() {
  state_ += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int PseudoRandom::Next() { return static_cast<int>(NextBits() % 2147483647ull); }

int PseudoRandom::Next(int maxExclusive) {
  if (maxExclusive <= 0) return 0;
  return static_cast<int>(NextDouble() * maxExclusive);
}

int PseudoRandom::Next(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // 64-bit, since the span can exceed int: from -2000000000 to 2000000000 it is 4000000000.
  auto range = static_cast<std::int64_t>(maxExclusive) - minInclusive;
  return static_cast<int>(minInclusive + static_cast<std::int64_t>(NextDouble() * range));
}

// Keeps the top 53 bits, as many as a double holds exactly, so the result stays below 1.
double PseudoRandom::NextDouble() { return static_cast<double>(NextBits() >> 11) * 0x1.0p-53; }

PseudoRandom& Random::Generator() {
  static PseudoRandom generator;
  return generator;
}

void Random::InitState(int seed) { Generator() = PseudoRandom(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
  return Generator().Next(minInclusive, maxExclusive);
}

float Random::Range(float minInclusive, float maxInclusive) {
  double t = Generator().NextDouble();
  return static_cast<float>(minInclusive + (maxInclusive - minInclusive) * t);
}

float Random::value() { return static_cast<float>(Generator().NextDouble()); }

}  // namespace tl
