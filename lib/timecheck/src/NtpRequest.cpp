/*
 * Runs a time request as a coroutine around a shared NtpExchange. GetNetworkTime begins the
 * exchange and starts the watcher, which calls Step once per frame until there is an outcome and
 * then runs the matching callback. The default server list is static and guarded by a mutex; each
 * request object copies it on construction, so later changes affect new objects only.
 */
#include "timecheck/NtpRequest.h"

#include <mutex>
#include <utility>

#include "NtpExchange.h"
#include "platform/core/MonoBehaviour.h"

namespace tl {
namespace {

std::mutex& ServersMutex() {
  static std::mutex m;
  return m;
}

// Callers must hold ServersMutex while they use the returned reference.
std::array<std::string, 2>& Servers() {
  static std::array<std::string, 2> servers{"0.pool.ntp.org", "1.pool.ntp.org"};
  return servers;
}

// Stops the exchange when the watcher ends before reaching an outcome (its task was stopped
// or its owner went away).
class AbandonGuard {
 public:
  explicit AbandonGuard(ntp::NtpExchange& e) : exchange_(&e) {}
  ~AbandonGuard() {
    if (exchange_) exchange_->Abandon();
  }
  AbandonGuard(const AbandonGuard&) = delete;
  AbandonGuard& operator=(const AbandonGuard&) = delete;
  void Dismiss() { exchange_ = nullptr; }

 private:
  ntp::NtpExchange* exchange_;
};

}  // namespace

NtpRequest::NtpRequest()
    : NTP_SERVER(DefaultServers()), exchange_(std::make_shared<ntp::NtpExchange>()) {}

NtpRequest::~NtpRequest() = default;

std::array<std::string, 2> NtpRequest::DefaultServers() {
  std::lock_guard lock(ServersMutex());
  return Servers();
}

void NtpRequest::SetDefaultServers(std::array<std::string, 2> servers) {
  std::lock_guard lock(ServersMutex());
  Servers() = std::move(servers);
}

// The timeout applies to each server in turn: with 3000 and no replies, failure comes a little
// after 6000 milliseconds.
TaskHandle NtpRequest::GetNetworkTime(MonoBehaviour& owner, SucceededCallback succeededCallback,
                                      FailedCallback failedCallback, int timeout) {
  if (!exchange_->Begin(NTP_SERVER, timeout)) return {};
  TaskHandle handle = owner.StartCoroutine(
      WaitForRequest(exchange_, std::move(succeededCallback), std::move(failedCallback)));
  // An owner that cannot run tasks (inactive) gets no watcher: undo the start.
  if (!handle) exchange_->Abandon();
  return handle;
}

Task NtpRequest::WaitForRequest(std::shared_ptr<ntp::NtpExchange> exchange,
                                SucceededCallback succeededCallback,
                                FailedCallback failedCallback) {
  // The guard keeps a plain pointer; the coroutine's own shared_ptr parameter keeps the exchange
  // alive for it, even after the NtpRequest is gone.
  AbandonGuard guard(*exchange);
  exchange->StartWatch();
  for (;;) {
    const auto outcome = exchange->Step();
    if (outcome == ntp::NtpExchange::Outcome::Pending) {
      co_await WaitForNextFrame();
      continue;
    }
    // Dismissed before the callbacks, because a callback may start a new request on the same
    // exchange, and the guard would abandon that one when this coroutine ends.
    guard.Dismiss();
    if (outcome == ntp::NtpExchange::Outcome::Succeeded) {
      if (succeededCallback) succeededCallback(exchange->NtpDateTime());
    } else if (failedCallback) {
      failedCallback();
    }
    co_return;
  }
}

// Begin resets the stored time, so an earlier result is gone once a new request starts.
DateTime NtpRequest::NtpDateTime() const {
  return exchange_->NtpDateTime();
}
bool NtpRequest::ThreadRunning() const {
  return exchange_->ThreadRunning();
}
int NtpRequest::RetryCount() const {
  return exchange_->RetryCount();
}
int NtpRequest::Timeout() const {
  return exchange_->Timeout();
}

}  // namespace tl
