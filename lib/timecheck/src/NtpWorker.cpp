#include "NtpWorker.h"

#include <exception>
#include <random>
#include <thread>
#include <vector>

#include "platform/net/NetAddress.h"
#include "platform/net/NetResolver.h"

namespace tl::ntp {
namespace {

std::uint32_t ReadBe32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}

std::uint64_t ReadBe64(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint64_t{ReadBe32(b, at)} << 32) | ReadBe32(b, at + 4);
}

// The addresses of the name `target`, or none once the worker is stopped. A name lookup cannot
// be interrupted and the owner joins the worker when it stops it, so the name is looked up on a
// helper thread of its own: a stop ends the wait at once, and the helper finishes the lookup
// alone and drops its answer.
std::vector<NetAddress> ResolveUnlessStopped(const NetHostPort& target, Worker& worker) {
  NetResolver& resolver = NetResolver::Current();
  struct Lookup {
    NetWakeEvent done;
    std::vector<NetAddress> addresses;  // written before `done` is signalled
  };
  try {
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, &resolver, target] {
      lookup->addresses = resolver.Resolve(target.host, target.port);
      lookup->done.Signal();
    }).detach();
    NetWakeEvent::WaitEither(lookup->done, *worker.wake);
    if (worker.wake->IsSignalled()) return {};
    return std::move(lookup->addresses);
  } catch (const std::exception&) {
    return {};  // no thread or descriptor to be had: like a failed lookup
  }
}

}  // namespace

std::array<std::uint8_t, kPacketSize> BuildRequest(std::uint64_t nonce) {
  std::array<std::uint8_t, kPacketSize> req{};
  req[0] = 0x1B;  // leap indicator 0, version 3, mode 3 (client)
  for (int i = 0; i < 8; ++i) req[40 + i] = static_cast<std::uint8_t>(nonce >> (56 - 8 * i));
  return req;
}

ReplyCheck CheckReply(std::span<const std::uint8_t> reply, std::uint64_t nonce) {
  if (reply.size() < kPacketSize) return ReplyCheck::Ignore;
  const int leap = reply[0] >> 6;
  const int mode = reply[0] & 7;
  const int stratum = reply[1];
  if (mode != 4) return ReplyCheck::Ignore;
  // Anything not answering our own request (a stray or forged datagram) is dropped before its
  // content is believed, a kiss-o'-death included.
  if (ReadBe64(reply, 24) != nonce) return ReplyCheck::Ignore;
  if (stratum == 0) return ReplyCheck::GiveUp;               // kiss-o'-death: the server refuses us
  if (stratum > 15 || leap == 3) return ReplyCheck::Ignore;  // unsynchronised
  if (ReadBe64(reply, 40) == 0) return ReplyCheck::Ignore;
  return ReplyCheck::Accept;
}

DateTime TransmitTime(std::span<const std::uint8_t> reply) {
  // The seconds field wraps on 2036-02-07 06:28:16 UTC. A value with its top bit clear is read
  // as counting from that point (servers send no times before 1968), so decoding keeps
  // working past the wrap.
  std::uint64_t seconds = ReadBe32(reply, 40);
  if ((seconds & 0x80000000u) == 0) seconds += std::uint64_t{1} << 32;
  const std::uint64_t fraction = ReadBe32(reply, 44);
  const std::uint64_t ms = seconds * 1000 + ((fraction * 1000) >> 32);
  return DateTime::FromUnixMilliseconds(static_cast<std::int64_t>(ms) - kEpochOffsetMs);
}

std::uint64_t RandomNonce() {
  thread_local std::mt19937_64 gen([] {
    std::random_device rd;
    return (std::uint64_t{rd()} << 32) ^ rd();
  }());
  std::uint64_t v = 0;
  while (v == 0) v = gen();
  return v;
}

namespace {

// Connects the socket, has the receiving thread watch it and sends the request. Watched before
// sending, so the reply finds the receiving thread already waiting for it.
bool Ask(Worker& worker, const NetAddress& server) {
  UdpSocket& socket = *worker.socket;
  return socket.Connect(server) && socket.Watch(worker) && socket.Send(BuildRequest(worker.nonce));
}

}  // namespace

bool PrepareRequest(const std::string& entry, Worker& worker) {
  const auto target = NetHostPort::Parse(entry, kDefaultPort);
  if (!target) return false;
  worker.nonce = RandomNonce();
  worker.socket = NetSockets::Current().OpenUdp();
  if (!worker.socket) return false;
  auto address = NetAddress::Parse(target->host);
  if (!address) {
    worker.lookup = *target;
    worker.wake = std::make_unique<NetWakeEvent>();
    return true;
  }
  // A connect, a watch and a send on a UDP socket never wait (the send does not even wait for
  // buffer room): only the receive does, and that is the receiving thread's.
  address->port = target->port;
  return Ask(worker, *address);
}

void NetworkRequest(Worker& worker) {
  const auto addresses = ResolveUnlessStopped(*worker.lookup, worker);
  if (addresses.empty() || worker.wake->IsSignalled()) return;
  Ask(worker, addresses.front());
}

bool Worker::OnDatagram(const NetReceiveResult& r, std::span<const std::uint8_t> reply) {
  if (r.status != NetReceiveStatus::Received) return false;
  switch (CheckReply(reply, nonce)) {
    case ReplyCheck::Ignore:
      return true;
    case ReplyCheck::GiveUp:
      return false;
    case ReplyCheck::Accept:
      break;
  }
  const DateTime time = TransmitTime(reply);
  int expected = kRunning;
  if (phase.compare_exchange_strong(expected, kDone, std::memory_order_acq_rel)) {
    result->store(time.UnixMilliseconds(), std::memory_order_release);
  }
  return false;
}

}  // namespace tl::ntp
