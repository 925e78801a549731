#pragma once
// The state one NtpRequest shares between the main thread and its worker, and the watcher's
// per-frame step. Main thread only, except where noted.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "NtpWorker.h"
#include "platform/net/DateTime.h"

namespace tl::ntp {

class NtpExchange {
 public:
  enum class Outcome { Pending, Succeeded, Failed };

  NtpExchange() = default;
  ~NtpExchange() { CloseRequest(); }
  NtpExchange(const NtpExchange&) = delete;
  NtpExchange& operator=(const NtpExchange&) = delete;

  // Starts the first server's worker; false (and nothing done) while a request is running.
  bool Begin(const std::array<std::string, 2>& servers, int timeoutMs);
  // Notes the start of the watcher's limit for the current server.
  void StartWatch();
  // One look of the watcher: Pending while the current worker may still answer in time;
  // moves on to the next server when the limit passes; Succeeded or Failed at the end.
  Outcome Step();
  // Stops everything without an outcome (the watcher was stopped from outside).
  void Abandon();

  DateTime NtpDateTime() const {
    return DateTime::FromUnixMilliseconds(ntpDateTime.load(std::memory_order_acquire));
  }
  bool ThreadRunning() const { return threadRunning.load(); }
  int RetryCount() const { return retryCount; }
  int Timeout() const { return timeout; }

 private:
  void _threadStart();
  // Stops the worker, ends its watch and forgets it (closing its socket). A worker that had
  // not stored its result yet never does.
  void CloseRequest();
  bool HasResult() const {
    return ntpDateTime.load(std::memory_order_acquire) > DateTime::kMinUnixMs;
  }

  // Written by the worker (once, on a good reply), read by the main thread.
  std::atomic<std::int64_t> ntpDateTime{DateTime::kMinUnixMs};
  std::unique_ptr<Worker> thread;
  std::atomic<bool> threadRunning{false};
  int timeout = 3000;
  int retryCount = 0;
  std::array<std::string, 2> servers;
  std::uint32_t watchStart = 0;
};

}  // namespace tl::ntp
