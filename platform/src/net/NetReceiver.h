#pragma once
// The one thread that receives for every watched system socket (UdpSocket::Watch).
#include <atomic>
#include <cstdint>

#include "platform/net/NetSockets.h"

namespace tl::net {

inline constexpr std::uint32_t kNoWatch = ~std::uint32_t{0};

// Has the receiving thread call `sink` for the datagrams arriving on `fd` (started on first
// use). `shut` (may be null) tells a shut-down socket's empty read from an empty datagram.
// Returns the watch's id, or kNoWatch with the errno in `error`.
std::uint32_t WatchDescriptor(int fd, NetDatagramSink& sink, const std::atomic<bool>* shut,
                              int* error);

// Ends watch `id`, waiting while its sink runs. From any thread but the receiving one.
void UnwatchDescriptor(std::uint32_t id);

}  // namespace tl::net
