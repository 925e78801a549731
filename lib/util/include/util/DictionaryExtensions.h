#pragma once

namespace tl {

class DictionaryExtensions {
 public:
  // The value under key, or defaultValue when the key is absent; nothing is stored.
  template <class Map, class Key>
  static typename Map::mapped_type GetOrDefault(const Map& dict, const Key& key,
                                                typename Map::mapped_type defaultValue) {
    auto it = dict.find(key);
    return it != dict.end() ? it->second : defaultValue;
  }
};

}  // namespace tl
