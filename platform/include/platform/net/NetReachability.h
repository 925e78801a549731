#pragma once
// Whether the device can reach a network at all.
#include "platform/net/NetService.h"

namespace tl {

class NetReachability : public NetService<NetReachability> {
 public:
  virtual ~NetReachability() = default;
  // The system answer: true when an interface other than loopback is up and has an address.
  virtual bool IsReachable() = 0;

  static NetReachability& System();
};

}  // namespace tl
