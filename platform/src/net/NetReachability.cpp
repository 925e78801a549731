/*
 * Judges reachability from the local network interfaces alone, sending nothing: one that is up, is
 * not loopback and has an IPv4 or IPv6 address suffices.
 */
#include "platform/net/NetReachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace tl {
namespace {

class SystemReachability final : public NetReachability {
 public:
  bool IsReachable() override {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
      // An interface may come without an address, so the pointer is tested before its family is
      // read.
      if (!i->ifa_addr || (i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0) {
        continue;
      }
      const int family = i->ifa_addr->sa_family;
      found = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return found;
  }
};

}  // namespace

NetReachability& NetReachability::System() {
  static SystemReachability reachability;
  return reachability;
}

}  // namespace tl
