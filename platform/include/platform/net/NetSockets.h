#pragma once
// IPv4 UDP sockets. Waiting operations also watch a NetWakeEvent, so another thread can end a
// wait without touching the socket itself.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/net/NetAddress.h"
#include "platform/net/NetService.h"

namespace tl {

class NetWakeEvent;

enum class NetReceiveStatus { Received, Woken, TimedOut, Failed };

struct NetReceiveResult {
  NetReceiveStatus status = NetReceiveStatus::Failed;
  std::size_t size = 0;  // bytes stored (a longer datagram is cut to the buffer)
  int error = 0;         // errno when Failed
  NetAddress from;       // sender, for ReceiveFrom
};

class UdpSocket {
 public:
  virtual ~UdpSocket() = default;  // closes the socket

  // Each returns false and keeps errno-style detail in LastError() on failure. The sends never
  // wait: a datagram the system cannot queue at once fails.
  virtual bool Bind(const NetAddress& local) = 0;
  virtual bool Connect(const NetAddress& remote) = 0;
  virtual bool Send(std::span<const std::uint8_t> data) = 0;
  virtual bool SendTo(std::span<const std::uint8_t> data, const NetAddress& to) = 0;
  // Waits for one datagram. `wake` (may be null) ends the wait with Woken; `timeoutMs` < 0
  // waits without limit. On a connected socket only datagrams from the peer arrive.
  virtual NetReceiveResult Receive(std::span<std::uint8_t> buffer, const NetWakeEvent* wake,
                                   int timeoutMs = -1) = 0;
  // Safe from another thread while one waits in Receive (the socket stays open until it is
  // destroyed): that wait, and every later one, ends at once with Woken; later sends fail.
  virtual void Shutdown() = 0;
  virtual NetAddress LocalAddress() const = 0;
  virtual int LastError() const = 0;
};

class NetSockets : public NetService<NetSockets> {
 public:
  virtual ~NetSockets() = default;
  // A new IPv4 UDP socket; null when the system has none to give (errno in `error`).
  virtual std::unique_ptr<UdpSocket> OpenUdp(int* error = nullptr) = 0;

  static NetSockets& System();
};

}  // namespace tl
