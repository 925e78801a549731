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
#include "platform/net/NetThreads.h"

namespace tl {

class NetWakeEvent;

enum class NetReceiveStatus { Received, Woken, TimedOut, Failed };

struct NetReceiveResult {
  NetReceiveStatus status = NetReceiveStatus::Failed;
  std::size_t size = 0;  // bytes stored (a longer datagram is cut to the buffer)
  int error = 0;         // errno when Failed
  NetAddress from;       // sender, for ReceiveFrom
};

// Receives the datagrams of a watched socket (see UdpSocket::Watch).
class NetDatagramSink {
 public:
  // One datagram (status Received, `data` its bytes, cut to the receiver's buffer) or the
  // failure that ended receiving (any other status; `data` empty). Returns whether to go on
  // receiving; after a failure the watch ends whatever it returns.
  virtual bool OnDatagram(const NetReceiveResult& result, std::span<const std::uint8_t> data) = 0;

 protected:
  ~NetDatagramSink() = default;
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
  // Receives on this socket without a thread waiting for it: `sink` is called, on another
  // thread, for each datagram until it returns false, receiving fails, or Unwatch is called.
  // One watch at a time. False (nothing watched) when it cannot be set up. System sockets
  // share one receiving thread for the whole process; this default gives the watch a
  // NetThreads body of its own that does blocking receives, and such a socket must be
  // unwatched before it is destroyed.
  virtual bool Watch(NetDatagramSink& sink);
  // Ends the watch: once this returns, the sink is not running and is never called again.
  // Does nothing without a watch. Not from inside the sink. The default shuts the socket down
  // to end its receive.
  virtual void Unwatch();
  virtual NetAddress LocalAddress() const = 0;
  virtual int LastError() const = 0;

 private:
  std::unique_ptr<NetThread> watchThread_;  // the default watch's body
};

class NetSockets : public NetService<NetSockets> {
 public:
  virtual ~NetSockets() = default;
  // A new IPv4 UDP socket; null when the system has none to give (errno in `error`).
  virtual std::unique_ptr<UdpSocket> OpenUdp(int* error = nullptr) = 0;

  static NetSockets& System();
};

}  // namespace tl
