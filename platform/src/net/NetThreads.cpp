#include "platform/NetThreads.h"

#include <thread>

namespace tl {
namespace {

class SystemThread final : public NetThread {
 public:
  explicit SystemThread(std::function<void()> body) : thread_(std::move(body)) {}
  ~SystemThread() override { Join(); }
  void Join() override {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

class SystemThreads final : public NetThreads {
 public:
  std::unique_ptr<NetThread> Start(std::function<void()> body) override {
    return std::make_unique<SystemThread>(std::move(body));
  }
};

}  // namespace

NetThreads& NetThreads::System() {
  static SystemThreads threads;
  return threads;
}

}  // namespace tl
