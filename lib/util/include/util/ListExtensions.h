#pragma once
// Operations over lists (std::vector): head and tail access, uniform and weighted random
// choice, shuffling, and arc length and interpolation over a list of points.
//
// Weighted choice works on elements derived from ChooseData, held by value or by pointer
// (raw or smart). A choice that may find nothing gives none: a null pointer for pointer
// elements, an empty std::optional for elements held by value.
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Random.h"
#include "platform/math/Vector3.h"
#include "util/ChooseData.h"

namespace tl {

namespace list_detail {

template <class E>
concept PointerLike = std::is_pointer_v<E> || requires(const E& e) {
  e.operator->();
  static_cast<bool>(e);
};

template <class E>
using Choice = std::conditional_t<PointerLike<E>, E, std::optional<E>>;

template <class E>
float RatioOf(const E& e) {
  if constexpr (PointerLike<E>) {
    return e ? static_cast<float>(e->ratio) : 0.0f;
  } else {
    return static_cast<float>(e.ratio);
  }
}

// Removes the first element equal to the one at `index` (the element itself when the type
// has no equality).
template <class E>
void RemoveFirstEqual(std::vector<E>& list, std::size_t index) {
  if constexpr (std::equality_comparable<E>) {
    auto it = std::find(list.begin(), list.end(), list[index]);
    list.erase(it);
  } else {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

inline void RequireNotEmpty(std::size_t size, const char* op) {
  if (size == 0) throw std::out_of_range(std::string(op) + ": the list is empty");
}

}  // namespace list_detail

class ListExtensions {
 public:
  template <class T>
  static T& Head(std::vector<T>& list) {
    list_detail::RequireNotEmpty(list.size(), "Head");
    return list.front();
  }
  template <class T>
  static const T& Head(const std::vector<T>& list) {
    list_detail::RequireNotEmpty(list.size(), "Head");
    return list.front();
  }
  template <class T>
  static decltype(auto) Front(T&& list) {
    return Head(std::forward<T>(list));
  }
  template <class T>
  static T& Back(std::vector<T>& list) {
    list_detail::RequireNotEmpty(list.size(), "Back");
    return list.back();
  }
  template <class T>
  static const T& Back(const std::vector<T>& list) {
    list_detail::RequireNotEmpty(list.size(), "Back");
    return list.back();
  }
  template <class T>
  static decltype(auto) Last(T&& list) {
    return Back(std::forward<T>(list));
  }
  // All elements but the first, as a new list; the tail of an empty list is empty.
  template <class T>
  static std::vector<T> Tail(const std::vector<T>& list) {
    if (list.empty()) return {};
    return std::vector<T>(list.begin() + 1, list.end());
  }
  template <class T>
  static bool Empty(const std::vector<T>& list) {
    return list.empty();
  }
  template <class T, class U>
  static std::vector<T>& AddHead(std::vector<T>& list, U&& item) {
    list.insert(list.begin(), std::forward<U>(item));
    return list;
  }
  template <class T>
  static std::vector<T>& RemoveHead(std::vector<T>& list) {
    list_detail::RequireNotEmpty(list.size(), "RemoveHead");
    list.erase(list.begin());
    return list;
  }
  template <class T>
  static std::vector<T>& RemoveLast(std::vector<T>& list) {
    list_detail::RequireNotEmpty(list.size(), "RemoveLast");
    list.pop_back();
    return list;
  }
  template <class T>
  static T PopHead(std::vector<T>& list) {
    list_detail::RequireNotEmpty(list.size(), "PopHead");
    T item = std::move(list.front());
    list.erase(list.begin());
    return item;
  }
  template <class T>
  static T PopLast(std::vector<T>& list) {
    list_detail::RequireNotEmpty(list.size(), "PopLast");
    T item = std::move(list.back());
    list.pop_back();
    return item;
  }
  template <class T>
  static T PopAt(std::vector<T>& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
      throw std::out_of_range("PopAt: index " + std::to_string(index) + " outside the list");
    }
    T item = std::move(list[index]);
    list.erase(list.begin() + index);
    return item;
  }

  // Fisher-Yates from the back.
  template <class T>
  static std::vector<T>& Shuffle(std::vector<T>& list, PseudoRandom& rand) {
    int n = static_cast<int>(list.size());
    while (n > 1) {
      int k = rand.Next(n);
      --n;
      std::swap(list[k], list[n]);
    }
    return list;
  }
  template <class T>
  static std::vector<T>& Shuffle(std::vector<T>& list) {
    PseudoRandom rand;
    return Shuffle(list, rand);
  }

  template <class T>
  static const T& RandomChoose(const std::vector<T>& list, PseudoRandom& rand) {
    list_detail::RequireNotEmpty(list.size(), "RandomChoose");
    return list[rand.Next(static_cast<int>(list.size()))];
  }
  template <class T>
  static const T& RandomChoose(const std::vector<T>& list) {
    PseudoRandom rand;
    return RandomChoose(list, rand);
  }

  // count elements without replacement; a list shorter than count comes back whole, in order.
  template <class T>
  static std::vector<T> RandomChoose(const std::vector<T>& list, int count, PseudoRandom& rand) {
    if (count <= 0) return {};
    std::vector<T> copy = list;
    if (copy.size() < static_cast<std::size_t>(count)) return copy;
    std::vector<T> result;
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
      auto index = static_cast<std::size_t>(rand.Next(static_cast<int>(copy.size())));
      result.push_back(copy[index]);
      list_detail::RemoveFirstEqual(copy, index);
    }
    return result;
  }
  template <class T>
  static std::vector<T> RandomChoose(const std::vector<T>& list, int count) {
    PseudoRandom rand;
    return RandomChoose(list, count, rand);
  }

  // One element with probability proportional to its ratio; none for an empty or zero-weight
  // list.
  template <class T>
  static list_detail::Choice<T> RandomChooseRatio(const std::vector<T>& list, PseudoRandom& rand) {
    int index = ChooseRatioIndex(list, rand);
    if (index < 0) return list_detail::Choice<T>{};
    return list[index];
  }
  template <class T>
  static list_detail::Choice<T> RandomChooseRatio(const std::vector<T>& list) {
    PseudoRandom rand;
    return RandomChooseRatio(list, rand);
  }

  // count weighted picks without replacement (a none pick stays in the result as none). A list
  // shorter than count comes back as it is, in order.
  template <class T>
  static std::vector<list_detail::Choice<T>> RandomChooseRatio(const std::vector<T>& list,
                                                               int count, PseudoRandom& rand) {
    using C = list_detail::Choice<T>;
    if (count > 0 && list.size() < static_cast<std::size_t>(count)) {
      return std::vector<C>(list.begin(), list.end());
    }
    std::vector<C> result;
    if (count <= 0) return result;
    std::vector<T> copy = list;
    for (int i = 0; i < count; ++i) {
      int index = ChooseRatioIndex(copy, rand);
      if (index < 0) {
        result.push_back(C{});
        continue;
      }
      result.push_back(copy[index]);
      list_detail::RemoveFirstEqual(copy, static_cast<std::size_t>(index));
    }
    return result;
  }
  template <class T>
  static std::vector<list_detail::Choice<T>> RandomChooseRatio(const std::vector<T>& list,
                                                               int count) {
    PseudoRandom rand;
    return RandomChooseRatio(list, count, rand);
  }

  // Sum of the distances between consecutive points.
  static float Length(const std::vector<Vector3>& points);
  static Vector3 Lerp(const std::vector<Vector3>& points, float t);
  // The point at fraction t of the arc length; the zero vector for an empty list. Throws
  // std::runtime_error when length is larger than the points reach.
  static Vector3 Lerp(const std::vector<Vector3>& points, float length, float t);

 private:
  template <class T>
  static int ChooseRatioIndex(const std::vector<T>& list, PseudoRandom& rand) {
    float total = 0.0f;
    for (const T& e : list) total += list_detail::RatioOf(e);
    float threshold = total * static_cast<float>(rand.NextDouble());
    float acc = 0.0f;
    for (std::size_t i = 0; i < list.size(); ++i) {
      acc += list_detail::RatioOf(list[i]);
      if (threshold < acc) return static_cast<int>(i);
    }
    return -1;
  }
};

}  // namespace tl
