#pragma once
// Asks a time server for the current UTC time with one SNTP exchange. The network work runs
// on a worker thread; a task on the owner component watches it each frame, limits each server
// to `timeout` milliseconds, falls back from the first server to the second, and calls exactly
// one of the two callbacks on the main thread.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Task.h"
#include "platform/net/DateTime.h"

namespace tl {

class MonoBehaviour;

namespace ntp {
class NtpExchange;
}

class NtpRequest {
 public:
  using SucceededCallback = std::function<void(DateTime)>;
  using FailedCallback = std::function<void()>;
  static constexpr int kDefaultTimeout = 3000;

  // The servers asked, in order. Each entry is a host name or IPv4 address with an optional
  // ":port" (default 123). A new request takes DefaultServers().
  std::array<std::string, 2> NTP_SERVER;

  NtpRequest();
  // A running request goes on to its end (its watcher keeps what it needs).
  ~NtpRequest();
  NtpRequest(const NtpRequest&) = delete;
  NtpRequest& operator=(const NtpRequest&) = delete;

  // Starts a request and returns its watcher task, which runs on `owner`; returns an empty
  // handle, and changes nothing, while a request of this object is in progress. A missing
  // callback is skipped. Stopping the returned task stops the request without a callback.
  TaskHandle GetNetworkTime(MonoBehaviour& owner, SucceededCallback succeededCallback,
                            FailedCallback failedCallback, int timeout = kDefaultTimeout);

  // The server time last received; DateTime::MinValue() while none has been.
  DateTime NtpDateTime() const;
  // A request is in progress.
  bool ThreadRunning() const;
  // Index in NTP_SERVER of the server in use.
  int RetryCount() const;
  int Timeout() const;

  // The servers new requests use. Defaults: two public server pools.
  static std::array<std::string, 2> DefaultServers();
  static void SetDefaultServers(std::array<std::string, 2> servers);

 private:
  static Task WaitForRequest(std::shared_ptr<ntp::NtpExchange> exchange,
                             SucceededCallback succeededCallback, FailedCallback failedCallback);

  std::shared_ptr<ntp::NtpExchange> exchange_;
};

}  // namespace tl
