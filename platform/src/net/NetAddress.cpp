/*
 * Parses "host:port" text and formats IPv4 addresses. NetAddress::Parse splits through
 * NetHostPort::Parse, then accepts only a numeric IPv4 host; names are not looked up.
 */
#include "platform/net/NetAddress.h"

#include <arpa/inet.h>

#include <charconv>

namespace tl {

std::optional<NetAddress> NetAddress::Parse(std::string_view text) {
  // An address without a port is accepted and gets port 0.
  auto hp = NetHostPort::Parse(text, 0);
  if (!hp) return std::nullopt;
  in_addr addr{};
  if (::inet_pton(AF_INET, hp->host.c_str(), &addr) != 1) return std::nullopt;
  // Stored in host byte order, so ToString finds the first octet in the top bits.
  return NetAddress{ntohl(addr.s_addr), hp->port};
}

std::string NetAddress::ToString() const {
  return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
         std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF) + ":" +
         std::to_string(port);
}

std::optional<NetHostPort> NetHostPort::Parse(std::string_view entry, std::uint16_t defaultPort) {
  NetHostPort out;
  const auto colon = entry.rfind(':');
  if (colon == std::string_view::npos) {
    out.host = std::string(entry);
    out.port = defaultPort;
  } else {
    const std::string_view portText = entry.substr(colon + 1);
    unsigned value = 0;
    const auto [end, ec] =
        std::from_chars(portText.data(), portText.data() + portText.size(), value);
    // The whole text must be a number from 1 to 65535: "80x" stops early and is refused, as is
    // "host:".
    if (portText.empty() || ec != std::errc() || end != portText.data() + portText.size() ||
        value < 1 || value > 65535) {
      return std::nullopt;
    }
    out.host = std::string(entry.substr(0, colon));
    out.port = static_cast<std::uint16_t>(value);
  }
  // Splitting at the last colon leaves "::1" as the host of "::1:80", which is refused here.
  if (out.host.empty() || out.host.find(':') != std::string::npos) return std::nullopt;
  return out;
}

}  // namespace tl
