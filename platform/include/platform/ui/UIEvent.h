#pragma once
// Event of a UI control (a button's click, a toggle's or slider's change). Subscriptions are tied
// to a lifetime object: once that object is destroyed the callback is never called again.
// Copying a control (Instantiate) does not copy its subscriptions.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace tl {

// Ends a subscription early; does nothing once it has ended. Copies refer to the same one.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
  void Dispose() {
    if (alive_) *alive_ = false;
  }
  bool IsActive() const { return alive_ && *alive_; }

 private:
  std::shared_ptr<bool> alive_;
};

template <class... Args>
class UIEvent {
 public:
  using Callback = std::function<void(Args...)>;

  UIEvent() = default;
  UIEvent(const UIEvent&) {}
  UIEvent& operator=(const UIEvent&) {
    listeners_.clear();
    return *this;
  }

  // `lifetimeOwner` must be a live object (std::invalid_argument otherwise).
  Subscription Subscribe(const Ref<Object>& lifetimeOwner, Callback callback) {
    if (!lifetimeOwner) throw std::invalid_argument("UIEvent::Subscribe: lifetime owner is null");
    if (!callback) throw std::invalid_argument("UIEvent::Subscribe: empty callback");
    return Add(lifetimeOwner, true, std::move(callback));
  }
  // A subscription without an owner: lasts until disposed or RemoveAllListeners.
  Subscription AddListener(Callback callback) {
    if (!callback) throw std::invalid_argument("UIEvent::AddListener: empty callback");
    return Add(Ref<Object>(), false, std::move(callback));
  }
  void RemoveAllListeners() {
    for (auto& l : listeners_) *l.alive = false;
    listeners_.clear();
  }
  // Number of subscriptions still in force.
  std::size_t listenerCount() const {
    std::size_t n = 0;
    for (const auto& l : listeners_)
      if (Live(l)) ++n;
    return n;
  }

  // Calls every live subscription in subscription order. Callbacks may subscribe, dispose or
  // destroy owners while it runs: new subscriptions wait for the next call, ended ones are
  // skipped.
  void Invoke(Args... args) {
    Prune();
    std::vector<Listener> snapshot = listeners_;
    for (const Listener& l : snapshot)
      if (Live(l)) l.callback(args...);
  }

 private:
  struct Listener {
    Ref<Object> owner;
    bool hasOwner;
    std::shared_ptr<bool> alive;
    Callback callback;
  };
  static bool Live(const Listener& l) { return *l.alive && (!l.hasOwner || l.owner); }
  void Prune() {
    std::erase_if(listeners_, [](const Listener& l) { return !Live(l); });
  }
  Subscription Add(Ref<Object> owner, bool hasOwner, Callback callback) {
    Prune();
    auto alive = std::make_shared<bool>(true);
    listeners_.push_back(Listener{std::move(owner), hasOwner, alive, std::move(callback)});
    return Subscription(alive);
  }

  std::vector<Listener> listeners_;
};

}  // namespace tl
