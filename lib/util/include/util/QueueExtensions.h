#pragma once
#include <cstddef>
#include <queue>
#include <utility>

namespace tl {

class QueueExtensions {
 public:
  // Puts obj at the front: it is the next to be dequeued, the others keep their order behind it.
  template <class T, class C, class U>
  static void EnqueueEnd(std::queue<T, C>& queue, U&& obj) {
    std::size_t count = queue.size();
    queue.push(std::forward<U>(obj));
    for (std::size_t i = 0; i < count; ++i) {
      queue.push(std::move(queue.front()));
      queue.pop();
    }
  }
};

}  // namespace tl
