/*
 * Picks random elements and runs linear predicate searches. The index searches do the scanning:
 * Exists and Find build on FindIndex, FindLast on FindLastIndex, while FindAll makes its own full
 * pass. Both random picks go through CheckedSize before they index.
 */
#pragma once
// Random choice and predicate searches over arrays (any random-access range: std::vector,
// std::array, built-in arrays, spans).
#include <cstddef>
#include <iterator>
#include <optional>
#include <ranges>
#include <stdexcept>
#include <vector>

#include "platform/core/Random.h"

namespace tl {

class ArrayExtensions {
 public:
  // The element at the index that the engine's global generator gives in [0, length).
  // Throws std::out_of_range for an empty array.
  template <std::ranges::random_access_range R>
  static decltype(auto) RandomChoose(R&& array) {
    auto size = CheckedSize(array);
    // decltype(auto) keeps the reference, so for a non-const vector of int the caller gets the
    // element itself and can change it in place.
    return std::ranges::begin(array)[Random::Range(0, size)];
  }
  template <std::ranges::random_access_range R>
  static decltype(auto) RandomChoose(R&& array, PseudoRandom& rand) {
    auto size = CheckedSize(array);
    return std::ranges::begin(array)[rand.Next(size)];
  }

  template <std::ranges::random_access_range R, class P>
  static bool Exists(const R& array, P predicate) {
    return FindIndex(array, predicate) >= 0;
  }
  // Returns a copy; the empty optional tells no match from a matching zero or default value.
  template <std::ranges::random_access_range R, class P>
  static std::optional<std::ranges::range_value_t<R>> Find(const R& array, P predicate) {
    int i = FindIndex(array, predicate);
    if (i < 0) return std::nullopt;
    return std::ranges::begin(array)[i];
  }
  template <std::ranges::random_access_range R, class P>
  static std::vector<std::ranges::range_value_t<R>> FindAll(const R& array, P predicate) {
    std::vector<std::ranges::range_value_t<R>> found;
    for (const auto& e : array) {
      if (predicate(e)) found.push_back(e);
    }
    return found;
  }
  // Stops at the first match: for {3, 8, 5, 8} and e > 4 it gives 1, where FindLastIndex gives 3.
  // No match or an empty array gives -1.
  template <std::ranges::random_access_range R, class P>
  static int FindIndex(const R& array, P predicate) {
    int n = static_cast<int>(std::ranges::size(array));
    for (int i = 0; i < n; ++i) {
      if (predicate(std::ranges::begin(array)[i])) return i;
    }
    return -1;
  }
  template <std::ranges::random_access_range R, class P>
  static std::optional<std::ranges::range_value_t<R>> FindLast(const R& array, P predicate) {
    int i = FindLastIndex(array, predicate);
    if (i < 0) return std::nullopt;
    return std::ranges::begin(array)[i];
  }
  template <std::ranges::random_access_range R, class P>
  static int FindLastIndex(const R& array, P predicate) {
    // The cast comes before the subtraction: an empty array starts at -1 and skips the loop, where
    // an unsigned 0 - 1 would wrap.
    for (int i = static_cast<int>(std::ranges::size(array)) - 1; i >= 0; --i) {
      if (predicate(std::ranges::begin(array)[i])) return i;
    }
    return -1;
  }

 private:
  template <class R>
  static int CheckedSize(const R& array) {
    auto size = std::ranges::size(array);
    if (size == 0) throw std::out_of_range("RandomChoose: the array is empty");
    return static_cast<int>(size);
  }
};

}  // namespace tl
