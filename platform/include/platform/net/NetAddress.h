#pragma once
// An IPv4 address and port, both in host byte order.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tl {

struct NetAddress {
  std::uint32_t ip = 0;
  std::uint16_t port = 0;

  static constexpr std::uint32_t kLoopback = 0x7F000001u;  // 127.0.0.1
  static NetAddress Loopback(std::uint16_t port) { return {kLoopback, port}; }
  // Dotted quad with an optional ":port"; nullopt when malformed.
  static std::optional<NetAddress> Parse(std::string_view text);
  std::string ToString() const;  // "a.b.c.d:port"

  auto operator<=>(const NetAddress&) const = default;
};

// A server entry "host" or "host:port". The host is a name or an IPv4 dotted quad; the port,
// when given, must be 1..65535. Returns nullopt for an empty host or a bad port.
struct NetHostPort {
  std::string host;
  std::uint16_t port = 0;
  static std::optional<NetHostPort> Parse(std::string_view entry, std::uint16_t defaultPort);
};

}  // namespace tl
