#pragma once
// The worker side of one SNTP exchange: request, checks on the reply, timestamp decoding.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/net/DateTime.h"
#include "platform/net/NetAddress.h"
#include "platform/net/NetSockets.h"
#include "platform/net/NetThreads.h"
#include "platform/net/NetWakeEvent.h"

namespace tl::ntp {

inline constexpr std::size_t kPacketSize = 48;
inline constexpr std::uint16_t kDefaultPort = 123;
// Milliseconds from 1900-01-01 (the protocol's epoch) to 1970-01-01.
inline constexpr std::int64_t kEpochOffsetMs = 2208988800000LL;

enum class ReplyCheck { Accept, Ignore, GiveUp };

// The request: mode 3, version 3, and `nonce` as the transmit timestamp (bytes 40-47), which
// the server copies into its originate timestamp.
std::array<std::uint8_t, kPacketSize> BuildRequest(std::uint64_t nonce);

// Whether a datagram is a usable answer to the request that carried `nonce`.
ReplyCheck CheckReply(std::span<const std::uint8_t> reply, std::uint64_t nonce);

// The reply's transmit timestamp (bytes 40-47) as a UTC time, fraction truncated to ms;
// seconds below 2^31 belong to the era that begins in 2036.
DateTime TransmitTime(std::span<const std::uint8_t> reply);

// A random, non-zero 64-bit value.
std::uint64_t RandomNonce();

// One exchange's worker. Its state outlives the thread: the owner stops and joins it (or sees
// its result stored) before destroying it.
struct Worker {
  static constexpr int kRunning = 0, kStopped = 1, kDone = 2;
  // Running until either the owner stops it or the worker claims the right to store a result.
  std::atomic<int> phase{kRunning};
  std::uint64_t nonce = 0;
  // Opened by the owner, waited on by the worker, closed with the Worker once the thread no
  // longer uses it (so a stop never races a close).
  std::unique_ptr<UdpSocket> socket;
  // Set when the server is a host name, which the worker looks up, connects to and sends to
  // itself; the wake event then also ends the wait for the lookup.
  std::optional<NetHostPort> lookup;
  std::unique_ptr<NetWakeEvent> wake;
  std::unique_ptr<NetThread> thread;

  // Owner only, once it has claimed the stop: ends whatever wait the worker is in or reaches.
  void Stop() {
    if (wake) wake->Signal();
    if (socket) socket->Shutdown();
  }
};

// Owner side, without waiting for anything: parses `entry` ("host" or "host:port"), opens the
// socket and, for a numeric address, connects it and sends the request, so that the worker
// only waits for the reply. False when no exchange can start; the time limit then decides.
bool PrepareRequest(const std::string& entry, Worker& worker);

// The worker's body: for a host name, the lookup, connection and request; then the wait for a
// good reply, whose time (Unix ms) it stores in `result` unless stopped first. Every failure
// ends it quietly.
void NetworkRequest(Worker& worker, std::atomic<std::int64_t>& result);

}  // namespace tl::ntp
