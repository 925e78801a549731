#pragma once
// Immutable records of two to four items. Tuple<>::Create(a, b[, c[, d]]) makes one;
// Tuple<>::Unpack(tuple, out...) and tuple.Unpack(callback) take the items apart.
#include <charconv>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tl {

namespace tuple_detail {

template <class T>
concept Nullable = std::is_pointer_v<T> || requires(const T& v) {
  static_cast<bool>(v);
  v.operator->();
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Hash of one item; a missing item (null pointer, empty optional) hashes to 0.
template <class T>
std::uint32_t ItemHash(const T& v) {
  if constexpr (IsOptional<T>::value) {
    return v ? ItemHash(*v) : 0u;
  } else if constexpr (Nullable<T>) {
    return v ? static_cast<std::uint32_t>(std::hash<T>{}(v)) : 0u;
  } else {
    return static_cast<std::uint32_t>(std::hash<T>{}(v));
  }
}

// Text of one item; a missing item is the empty text.
template <class T>
std::string ItemText(const T& v) {
  if constexpr (IsOptional<T>::value) {
    return v ? ItemText(*v) : std::string();
  } else if constexpr (std::is_same_v<T, bool>) {
    return v ? "True" : "False";
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    if constexpr (std::is_pointer_v<T>) {
      if (!v) return std::string();
    }
    return std::string(std::string_view(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
  } else if constexpr (std::is_arithmetic_v<T>) {
    return std::to_string(v);
  } else if constexpr (Nullable<T>) {
    if (!v) return std::string();
    std::ostringstream out;
    out << v;
    return out.str();
  } else {
    std::ostringstream out;
    out << v;
    return out.str();
  }
}

}  // namespace tuple_detail

template <class... Ts>
class Tuple {
  static_assert(sizeof...(Ts) >= 2 && sizeof...(Ts) <= 4, "a Tuple holds two to four items");

 public:
  explicit Tuple(Ts... items) : items_(std::move(items)...) {}

  const auto& Item1() const { return std::get<0>(items_); }
  const auto& Item2() const { return std::get<1>(items_); }
  const auto& Item3() const requires(sizeof...(Ts) >= 3) { return std::get<2>(items_); }
  const auto& Item4() const requires(sizeof...(Ts) >= 4) { return std::get<3>(items_); }

  // Passes every item to the callback, in order.
  template <class F>
  void Unpack(F&& callback) const {
    std::apply(std::forward<F>(callback), items_);
  }

  // ((17 * 23 + h1) * 23 + h2) * 23 ..., with 32-bit wrap-around.
  int GetHashCode() const {
    std::uint32_t h = 17u;
    std::apply([&h](const auto&... item) { ((h = h * 23u + tuple_detail::ItemHash(item)), ...); },
               items_);
    return static_cast<int>(h);
  }

  // "Tuple(a, b)" with the items' texts.
  std::string ToString() const {
    std::string text = "Tuple(";
    bool first = true;
    std::apply(
        [&](const auto&... item) {
          ((text += (first ? "" : ", ") + tuple_detail::ItemText(item), first = false), ...);
        },
        items_);
    return text + ")";
  }

  friend bool operator==(const Tuple& a, const Tuple& b) { return a.items_ == b.items_; }
  friend bool operator!=(const Tuple& a, const Tuple& b) { return !(a == b); }
  friend std::ostream& operator<<(std::ostream& out, const Tuple& t) { return out << t.ToString(); }

 private:
  std::tuple<Ts...> items_;
};

template <class... Ts>
Tuple(Ts...) -> Tuple<Ts...>;

// The item-less form holds the factory and the unpacking helper.
template <>
class Tuple<> {
 public:
  template <class... Ts>
  static Tuple<std::decay_t<Ts>...> Create(Ts&&... items) {
    return Tuple<std::decay_t<Ts>...>(std::forward<Ts>(items)...);
  }

  // Copies every item into the caller's variables.
  template <class... Ts, class... Outs>
  static void Unpack(const Tuple<Ts...>& tuple, Outs&... out) {
    static_assert(sizeof...(Ts) == sizeof...(Outs), "one variable per item");
    tuple.Unpack([&](const auto&... item) { ((out = item), ...); });
  }
};

}  // namespace tl

template <class... Ts>
struct std::hash<tl::Tuple<Ts...>> {
  std::size_t operator()(const tl::Tuple<Ts...>& t) const noexcept {
    return static_cast<std::size_t>(static_cast<std::uint32_t>(t.GetHashCode()));
  }
};
