#include "NtpExchange.h"

#include <exception>

#include "platform/net/NetClock.h"

namespace tl::ntp {

bool NtpExchange::Begin(const std::array<std::string, 2>& serverList, int timeoutMs) {
  if (threadRunning.load()) return false;
  servers = serverList;
  timeout = timeoutMs;
  retryCount = 0;
  ntpDateTime.store(DateTime::kMinUnixMs, std::memory_order_release);
  _threadStart();
  return true;
}

void NtpExchange::_threadStart() {
  threadRunning.store(true);
  try {
    thread = std::make_unique<Worker>();
    Worker* w = thread.get();
    w->result = &ntpDateTime;
    if (!PrepareRequest(servers[static_cast<std::size_t>(retryCount)], *w)) {
      // Nothing sent (bad entry, no socket, refused at once): like a lost datagram, the limit
      // decides.
      thread.reset();
      return;
    }
    if (w->lookup) w->thread = NetThreads::Current().Start([w] { NetworkRequest(*w); });
  } catch (const std::exception&) {
    // No descriptor or thread to be had: like a socket failure, the limit decides.
    CloseRequest();
  }
}

void NtpExchange::CloseRequest() {
  if (!thread) return;
  int expected = Worker::kRunning;
  if (thread->phase.compare_exchange_strong(expected, Worker::kStopped,
                                            std::memory_order_acq_rel)) {
    thread->Stop();
  }
  // Waits for a lookup still under way and ends the watch; a reply handed over meanwhile is
  // not stored any more (unless it was stored before the stop, which still counts). Then the
  // socket is closed.
  thread.reset();
}

void NtpExchange::StartWatch() {
  watchStart = NetClock::Current().TickCount();
}

NtpExchange::Outcome NtpExchange::Step() {
  for (;;) {
    bool timedOut = false;
    if (threadRunning.load() && !HasResult()) {
      const std::uint32_t elapsed = NetClock::Current().TickCount() - watchStart;
      if (static_cast<std::int64_t>(elapsed) <= static_cast<std::int64_t>(timeout)) {
        return Outcome::Pending;
      }
      timedOut = true;
    }
    CloseRequest();
    threadRunning.store(false);
    // A reply stored while the worker was being stopped still counts.
    if (timedOut && !HasResult()) {
      if (retryCount < static_cast<int>(servers.size()) - 1) {
        ++retryCount;
        _threadStart();
        StartWatch();
        continue;  // the next server's watch takes its first look at once
      }
      return Outcome::Failed;
    }
    return Outcome::Succeeded;
  }
}

void NtpExchange::Abandon() {
  CloseRequest();
  threadRunning.store(false);
}

}  // namespace tl::ntp
