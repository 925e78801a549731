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

// One exchange's worker: its socket is watched by the network's receiving thread, which hands
// each datagram to OnDatagram. A server given by name also has a thread of its own for the
// lookup, connection and request. Its state outlives both: the owner stops the worker (or sees
// its result stored) and ends the watch before destroying it.
struct Worker final : NetDatagramSink {
  static constexpr int kRunning = 0, kStopped = 1, kDone = 2;
  ~Worker() { Finish(); }

  // Running until either the owner stops it or the worker claims the right to store a result.
  std::atomic<int> phase{kRunning};
  std::uint64_t nonce = 0;
  // Where a good reply's time (Unix ms) is stored, once.
  std::atomic<std::int64_t>* result = nullptr;
  // Opened by the owner and closed with the Worker, once nothing receives on it any more.
  std::unique_ptr<UdpSocket> socket;
  // Set when the server is a host name; the wake event then ends the wait for the lookup.
  std::optional<NetHostPort> lookup;
  std::unique_ptr<NetWakeEvent> wake;
  std::unique_ptr<NetThread> thread;

  // A datagram on the socket (on the receiving thread): stores the time of a good reply unless
  // stopped first; false once nothing more is wanted.
  bool OnDatagram(const NetReceiveResult& r, std::span<const std::uint8_t> data) override;

  // Owner only, once it has claimed the stop: ends the wait for a lookup.
  void Stop() {
    if (wake) wake->Signal();
  }
  // Owner only: waits for the lookup thread, if any, and ends the watch. Afterwards nothing
  // but the owner touches the worker.
  void Finish() {
    if (thread) thread->Join();
    thread.reset();
    if (socket) socket->Unwatch();
  }
};

// Owner side, without waiting for anything: parses `entry` ("host" or "host:port"), opens the
// socket and, for a numeric address, connects it, has it watched and sends the request. False
// when no exchange can start; the time limit then decides.
bool PrepareRequest(const std::string& entry, Worker& worker);

// The lookup thread's body, for a server given by name: the lookup, connection, watch and
// request. Every failure, or a stop, ends it quietly.
void NetworkRequest(Worker& worker);

}  // namespace tl::ntp
