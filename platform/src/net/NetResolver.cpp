/*
 * Turns a host name into IPv4 addresses with the system's getaddrinfo and offers that as one
 * process-wide NetResolver.
 */
#include "platform/net/NetResolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tl {
namespace {

NetAddress FromSockaddr(const sockaddr_in& sa) {
  return {ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

class SystemResolver final : public NetResolver {
 public:
  std::vector<NetAddress> Resolve(const std::string& host, std::uint16_t port,
                                  std::string* error) override {
    std::vector<NetAddress> out;
    if (host.empty()) {
      if (error) *error = "empty host name";
      return out;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing the same address once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &res);
    if (rc != 0) {
      if (error) *error = gai_strerror(rc);
      return out;
    }
    for (addrinfo* i = res; i; i = i->ai_next) {
      if (i->ai_family != AF_INET || i->ai_addrlen < sizeof(sockaddr_in)) continue;
      NetAddress a = FromSockaddr(*reinterpret_cast<const sockaddr_in*>(i->ai_addr));
      // No service name was given to getaddrinfo, so its entries carry port 0 until the caller's
      // port goes in here.
      a.port = port;
      out.push_back(a);
    }
    freeaddrinfo(res);
    // A lookup can succeed and still leave nothing usable, so this case gets a reason of its own.
    if (out.empty() && error) *error = "no IPv4 address";
    return out;
  }
};

}  // namespace

NetResolver& NetResolver::System() {
  static SystemResolver resolver;
  return resolver;
}

}  // namespace tl
