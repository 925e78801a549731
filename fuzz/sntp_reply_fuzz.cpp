// The SNTP reply check: the input is a datagram answering a request whose nonce is taken from
// the input's first eight bytes (so the fuzzer can match it). An accepted reply must be a whole
// server-mode packet echoing the nonce, and its transmit time must decode within the two eras
// the decoder covers (1968 ... 2104).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "NtpWorker.h"

using namespace tl;
using namespace tl::ntp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  std::uint64_t nonce = 0;
  for (int i = 0; i < 8; ++i) nonce = (nonce << 8) | data[i];
  std::span<const std::uint8_t> reply(data + 8, size - 8);
  const ReplyCheck check = CheckReply(reply, nonce);
  // The request carries the nonce where the server copies it from.
  const auto request = BuildRequest(nonce);
  std::uint64_t sent = 0;
  for (int i = 40; i < 48; ++i) sent = (sent << 8) | request[static_cast<std::size_t>(i)];
  if (sent != nonce) std::abort();
  if (check != ReplyCheck::Accept) return 0;
  if (reply.size() < kPacketSize || (reply[0] & 7) != 4) std::abort();
  std::uint64_t echoed = 0;
  for (int i = 24; i < 32; ++i) echoed = (echoed << 8) | reply[static_cast<std::size_t>(i)];
  if (echoed != nonce) std::abort();
  const std::int64_t ms = TransmitTime(reply).UnixMilliseconds();
  constexpr std::int64_t k1968 = -63158400000LL, k2105 = 4260211200000LL;
  if (ms < k1968 || ms >= k2105) std::abort();
  return 0;
}
