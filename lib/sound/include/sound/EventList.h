#pragma once
// A list of callbacks set up with the scene, invoked in order.
#include <functional>
#include <vector>

namespace tl {

template <class... Args>
struct EventList {
  std::vector<std::function<void(Args...)>> handlers;
  void AddListener(std::function<void(Args...)> f) { handlers.push_back(std::move(f)); }
  void Invoke(Args... args) const {
    for (const auto& h : handlers)
      if (h) h(args...);
  }
};

}  // namespace tl
