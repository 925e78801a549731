#pragma once
// Worker threads.
#include <functional>
#include <memory>

#include "platform/net/NetService.h"

namespace tl {

class NetThread {
 public:
  virtual ~NetThread() = default;  // joins if not joined yet
  // Waits until the body has returned. Idempotent.
  virtual void Join() = 0;
  // For a caller that knows the body touches nothing of its own any more: the body finishes by
  // itself and destroying the handle no longer waits for it.
  virtual void Detach() {}
};

class NetThreads : public NetService<NetThreads> {
 public:
  virtual ~NetThreads() = default;
  // Runs `body` on a new thread (a test implementation may run it some other way).
  virtual std::unique_ptr<NetThread> Start(std::function<void()> body) = 0;

  static NetThreads& System();
};

}  // namespace tl
