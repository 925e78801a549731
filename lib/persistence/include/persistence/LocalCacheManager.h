#pragma once
// A process-wide map from text tags to values of any type, never persisted.
//
// Plain values (numbers, bools, text) are stored by copy. Records (any other class type) are
// held by reference: the cache keeps a std::shared_ptr to the record, shared with whoever
// stored it or loads it as a std::shared_ptr, so that a later change to the record through
// such a handle is seen by the next Load. A record saved by value is put into a new shared
// handle. Load<T> needs the stored type (a record may be loaded as T or as std::shared_ptr<T>).
// Main thread only.
#include <any>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace tl {

namespace local_cache_detail {
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};
// A record: a class type other than text and other than a shared handle.
template <class T>
inline constexpr bool kIsRecord =
    std::is_class_v<T> && !std::is_same_v<T, std::string> && !IsShared<T>::value;
}  // namespace local_cache_detail

class LocalCacheManager {
 public:
  template <class T>
  static void Save(const std::string& tag, T value) {
    if constexpr (std::is_convertible_v<T, std::string> && !std::is_same_v<T, std::string>) {
      dictionary()[tag] = std::string(value);  // text literals are kept as text
    } else if constexpr (local_cache_detail::kIsRecord<T>) {
      dictionary()[tag] = std::make_shared<T>(std::move(value));
    } else {
      dictionary()[tag] = std::move(value);
    }
  }

  // std::out_of_range when nothing is stored under the tag, std::invalid_argument when the
  // stored value is not a T. A record loaded as T is a copy of its current state.
  template <class T>
  static T Load(const std::string& tag) {
    auto it = dictionary().find(tag);
    if (it == dictionary().end())
      throw std::out_of_range("LocalCacheManager holds no value under tag \"" + tag + "\"");
    if constexpr (local_cache_detail::kIsRecord<T>) {
      if (const auto* shared = std::any_cast<std::shared_ptr<T>>(&it->second); shared && *shared)
        return **shared;
    } else {
      if (const T* v = std::any_cast<T>(&it->second)) return *v;
    }
    throw std::invalid_argument("LocalCacheManager: the value under tag \"" + tag +
                                "\" is not of the requested type");
  }

  template <class T>
  static T Load(const std::string& tag, const T& defaultValue) {
    return Exists(tag) ? Load<T>(tag) : defaultValue;
  }

  static bool Exists(const std::string& tag);
  // True when there was a value to remove.
  static bool Remove(const std::string& tag);
  static void Clear();

 private:
  static std::map<std::string, std::any>& dictionary();
};

}  // namespace tl
