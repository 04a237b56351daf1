#pragma once
// One end of the local IPC channel: a socket object over a settings block
// aimed at "localhost" with the caller's port. A listening end is the same
// object whose socket listens instead of connecting.
#include <sys/socket.h>

#include "base/service/PiBbHandleManager.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "comm/PiCoIPAddr.hpp"
#include "comm/PiCoParms.hpp"
#include "comm/PiCoSockets.hpp"
#include "comm/SYSTEMPARMS.hpp"
#include "platform/export.hpp"

class tqzIPC_Client {
 public:
  // An end that connects to port on "localhost" within timeout seconds.
  tqzIPC_Client(unsigned long timeout, unsigned int port);
  // An end over a socket a listener accepted.
  tqzIPC_Client(int socket, const PiCoIPAddr& peer, unsigned int port);
  tqzIPC_Client(const tqzIPC_Client&) = delete;
  tqzIPC_Client& operator=(const tqzIPC_Client&) = delete;
  ~tqzIPC_Client();

  PiCoSockets& sockets() { return sockets_; }

 private:
  static SYSTEMPARMS localSystem(unsigned long timeout);

  SYSTEMPARMS system_;
  PiCoParms parms_;
  PiSvTrcData trace_;
  PiCoSockets sockets_;
};

using tqzIPC_Server = tqzIPC_Client;

extern TQZ_EXPORT PiBbHandleManager<tqzIPC_Client>& gClientHandleMgr;

namespace tqz::capi {
// Whether an address is a loopback one: 127.0.0.0/8, ::1, or an IPv4
// loopback address mapped into IPv6.
bool isLoopback(const sockaddr* address);
}  // namespace tqz::capi
