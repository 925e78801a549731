#pragma once
// A process-wide map from text tags to values of any type, never persisted.
//
// Values are stored by copy; to share a record with the cache (so that later changes to it are
// seen by the next Load), store a std::shared_ptr to it. Load<T> needs the exact stored type.
// Main thread only.
#include <any>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace tl {

class LocalCacheManager {
 public:
  template <class T>
  static void Save(const std::string& tag, T value) {
    if constexpr (std::is_convertible_v<T, std::string> && !std::is_same_v<T, std::string>) {
      dictionary()[tag] = std::string(value);  // text literals are kept as text
    } else {
      dictionary()[tag] = std::move(value);
    }
  }

  // std::out_of_range when nothing is stored under the tag, std::invalid_argument when the
  // stored value is not a T.
  template <class T>
  static T Load(const std::string& tag) {
    auto it = dictionary().find(tag);
    if (it == dictionary().end())
      throw std::out_of_range("LocalCacheManager holds no value under tag \"" + tag + "\"");
    if (const T* v = std::any_cast<T>(&it->second)) return *v;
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
