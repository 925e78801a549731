#pragma once
// A map from keys to values that enumerates its entries in the order they were added (a key
// that is assigned again keeps its place; a removed key leaves the order of the others as it
// was). Lookups go through a sorted index, so keys need only operator<.
#include <cstddef>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tl {

template <class TKey, class TValue>
class Dictionary {
 public:
  using key_type = TKey;
  using mapped_type = TValue;
  using value_type = std::pair<TKey, TValue>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  Dictionary() = default;
  Dictionary(std::initializer_list<value_type> entries) {
    for (const auto& e : entries) emplace(e.first, e.second);
  }

  std::size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }
  void reserve(std::size_t n) { entries_.reserve(n); }
  void clear() noexcept {
    entries_.clear();
    index_.clear();
  }

  iterator begin() noexcept { return entries_.begin(); }
  iterator end() noexcept { return entries_.end(); }
  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }

  iterator find(const TKey& key) {
    auto it = index_.find(key);
    return it == index_.end() ? end() : begin() + static_cast<std::ptrdiff_t>(it->second);
  }
  const_iterator find(const TKey& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? end() : begin() + static_cast<std::ptrdiff_t>(it->second);
  }
  std::size_t count(const TKey& key) const { return index_.count(key); }
  bool contains(const TKey& key) const { return index_.count(key) != 0; }

  // Adds the entry at the end unless the key is present; the bool tells whether it was added.
  template <class V>
  std::pair<iterator, bool> emplace(const TKey& key, V&& value) {
    auto [it, added] = index_.emplace(key, entries_.size());
    if (!added) return {begin() + static_cast<std::ptrdiff_t>(it->second), false};
    entries_.emplace_back(key, std::forward<V>(value));
    return {end() - 1, true};
  }

  TValue& operator[](const TKey& key) { return emplace(key, TValue{}).first->second; }
  TValue& at(const TKey& key) {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("Dictionary: the key is not present");
    return it->second;
  }
  const TValue& at(const TKey& key) const {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("Dictionary: the key is not present");
    return it->second;
  }

  // Removes the key; true when it was there.
  bool erase(const TKey& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    const std::size_t at = it->second;
    index_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& [k, i] : index_)
      if (i > at) --i;
    return true;
  }

  // Equal when both hold the same keys with equal values, whatever their order.
  friend bool operator==(const Dictionary& a, const Dictionary& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [k, v] : a) {
      auto it = b.find(k);
      if (it == b.end() || !(it->second == v)) return false;
    }
    return true;
  }

 private:
  std::vector<value_type> entries_;
  std::map<TKey, std::size_t> index_;
};

}  // namespace tl
