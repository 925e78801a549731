#pragma once
// Wrapper records that present a list or a dictionary to the JSON object serializer.
//
//   Serialization<T>           {"target":[...]}: a list of T
//   Serialization<TKey,TValue> {"keys":[...],"values":[...]}: a dictionary as two parallel lists
//
// A wrapper built from a container refers to that very container (no copy); a default-built
// wrapper (the one the serializer fills) owns its own.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/storage/JsonUtility.h"
#include "util/Dictionary.h"

namespace tl {

template <class... Ts>
class Serialization;

template <class T>
class Serialization<T> {
 public:
  Serialization() : target(&owned) {}
  explicit Serialization(std::vector<T>& list) : target(&list) {}
  explicit Serialization(std::vector<T>&& list) : owned(std::move(list)), target(&owned) {}
  Serialization(const Serialization& o) : owned(o.owned), target(o.Owns() ? &owned : o.target) {}
  Serialization& operator=(const Serialization& o) {
    if (this != &o) {
      owned = o.owned;
      target = o.Owns() ? &owned : o.target;
    }
    return *this;
  }

  std::vector<T>& ToList() { return *target; }
  const std::vector<T>& ToList() const { return *target; }

 private:
  bool Owns() const { return target == &owned; }

  std::vector<T> owned;
  std::vector<T>* target;

  friend void TlJsonWriteFields(Json& j, const Serialization& s) {
    json_detail::WriteField(j, "target", *s.target);
  }
  friend void TlJsonReadFields(const Json& j, Serialization& s) {
    json_detail::ReadField(j, "target", *s.target);
  }
};

template <class TKey, class TValue>
class Serialization<TKey, TValue> {
 public:
  // Enumerates in insertion order, so the lists are written in the order the entries were added.
  using Dictionary = tl::Dictionary<TKey, TValue>;

  Serialization() : target(&owned) {}
  explicit Serialization(Dictionary& dictionary) : target(&dictionary) {}
  Serialization(const Serialization& o)
      : keys(o.keys), values(o.values), owned(o.owned), target(o.Owns() ? &owned : o.target) {}
  Serialization& operator=(const Serialization& o) {
    if (this != &o) {
      keys = o.keys;
      values = o.values;
      owned = o.owned;
      target = o.Owns() ? &owned : o.target;
    }
    return *this;
  }

  Dictionary& ToDictionary() { return *target; }
  const Dictionary& ToDictionary() const { return *target; }

  // Fills the two lists from the dictionary, in its own (insertion) order.
  void OnBeforeSerialize() {
    keys.clear();
    values.clear();
    keys.reserve(target->size());
    values.reserve(target->size());
    for (const auto& [k, v] : *target) {
      keys.push_back(k);
      values.push_back(v);
    }
  }

  // Builds a new dictionary from the two lists; surplus entries of the longer list are
  // dropped, and a key that occurs twice is an error.
  void OnAfterDeserialize() {
    const std::size_t count = std::min(keys.size(), values.size());
    Dictionary fresh;
    fresh.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (!fresh.emplace(keys[i], values[i]).second) {
        if constexpr (std::is_same_v<TKey, std::string>) {
          throw JsonError("key \"" + keys[i] + "\" occurs twice");
        } else {
          throw JsonError("the key at index " + std::to_string(i) + " occurs twice");
        }
      }
    }
    owned = std::move(fresh);
    target = &owned;
  }

 private:
  bool Owns() const { return target == &owned; }

  std::vector<TKey> keys;
  std::vector<TValue> values;
  Dictionary owned;
  Dictionary* target;

 public:
  TL_JSON_FIELDS(Serialization, keys, values)
};

}  // namespace tl
