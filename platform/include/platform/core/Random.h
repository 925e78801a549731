#pragma once
// The engine's global random generator and a seedable pseudo-random generator object.
#include <cstdint>

namespace tl {

// Seedable generator object: next int in [0, n), in [min, max), next double in [0, 1).
class PseudoRandom {
 public:
  PseudoRandom();  // seeded from the clock and a per-process counter
  explicit PseudoRandom(int seed);
  virtual ~PseudoRandom() = default;

  virtual int Next();                   // [0, 2^31 - 1)
  virtual int Next(int maxExclusive);   // [0, max); 0 when max <= 0
  virtual int Next(int minInclusive, int maxExclusive);  // [min, max); min when max <= min
  virtual double NextDouble();          // [0, 1)

 private:
  std::uint64_t state_;
  std::uint64_t NextBits();
};

// The global generator.
class Random {
 public:
  static void InitState(int seed);
  static int Range(int minInclusive, int maxExclusive);         // min when max <= min
  static float Range(float minInclusive, float maxInclusive);
  static float value();                                         // [0, 1]
  static PseudoRandom& Generator();
};

}  // namespace tl
