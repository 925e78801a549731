#pragma once
// Host-name resolution to IPv4 addresses.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/NetAddress.h"
#include "platform/net/NetService.h"

namespace tl {

class NetResolver : public NetService<NetResolver> {
 public:
  virtual ~NetResolver() = default;
  // The IPv4 addresses of `host` in the resolver's order, each with `port`; empty when the
  // name cannot be resolved (then `error`, if given, receives the reason). May block.
  virtual std::vector<NetAddress> Resolve(const std::string& host, std::uint16_t port,
                                          std::string* error = nullptr) = 0;

  static NetResolver& System();
};

}  // namespace tl
