// The local IPC channel: a TCP byte stream between two processes of this
// workstation. The listening end binds the loopback addresses only
// (127.0.0.1 and ::1) and keeps a peer only when it comes from a loopback
// address, so the channel cannot be reached from another machine. Sends
// never raise SIGPIPE (the socket layer sends with MSG_NOSIGNAL).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "base/service/PiBbHandleManager.hpp"
#include "base/trace/PiSvDTrace.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "capi/tqzipc.hpp"
#include "comm/PiCoIPAddr.hpp"
#include "comm/PiCoParms.hpp"
#include "comm/PiCoSockets.hpp"
#include "platform/c_boundary.hpp"
#include "platform/export.hpp"
#include "platform/return_codes.hpp"
#include "tqzco.h"
#include "platform/lasting.hpp"

// Runs both ends of a loopback TCP channel behind numeric handles. A connecting process gets a
// client handle, sends and receives through it, then disconnects. A listening process starts a
// server, waits on it for peers and stops it, and each accepted peer becomes a client object used
// exactly like a connecting one. Two handle tables, one for connections and one for listeners, are
// the state the calls share. An object enters its table once its socket is ready, and calls look
// it up there. The exported functions run inside one wrapper for tracing and the C boundary.
tqzIPC_Client::tqzIPC_Client(unsigned long timeout, unsigned int port)
    : system_(localSystem(timeout)), parms_(0, system_), trace_("Comm-Base", 0), sockets_(trace_, parms_) {
  // Only the low 16 bits count as a port, so 70000 becomes 4464.
  parms_.setRemotePort(port & 0xFFFFu);
}

// Wraps a socket that is already connected, so the settings block gets a timeout of 0 and no
// remote port is set in parms_.
tqzIPC_Client::tqzIPC_Client(int socket, const PiCoIPAddr& peer, unsigned int port)
    : system_(localSystem(0)), parms_(0, system_), trace_("Comm-Base", 0), sockets_(trace_, parms_, socket, peer, port) {}

// Covers an object dropped before it reached a handle table, such as after a failed connect. It
// also runs after an explicit disconnect, so disconnecting twice has to stay harmless.
tqzIPC_Client::~tqzIPC_Client() { sockets_.disconnect(1); }

SYSTEMPARMS tqzIPC_Client::localSystem(unsigned long timeout) {
  SYSTEMPARMS parms;
  parms.systemName = "localhost";
  parms.systemNameW = L"localhost";
  parms.portLookupMode = 2;  // the caller's port, never a lookup
  // Clamps the timeout: a value at or above kMaxTimeout becomes kMaxTimeout, anything lower passes
  // unchanged.
  parms.timeout = timeout < SYSTEMPARMS::kMaxTimeout ? timeout : SYSTEMPARMS::kMaxTimeout;
  return parms;
}

// Holds connections from both tqzCO_IPCConnect and tqzCO_IPCWait, so send, receive and disconnect
// need not know which side opened them.
TQZ_EXPORT PiBbHandleManager<tqzIPC_Client>& gClientHandleMgr = tqz::keep<PiBbHandleManager<tqzIPC_Client>>();
// The listening ends; tqzIPC_Server is the same type, so one table type.
TQZ_EXPORT PiBbHandleManager<tqzIPC_Server>& gServerHandleMgr = tqz::keep<PiBbHandleManager<tqzIPC_Server>>();

namespace tqz::capi {

// Null and families other than IPv4 and IPv6 answer false, so an address that cannot be judged
// counts as foreign.
bool isLoopback(const sockaddr* address) {
  if (address == nullptr) return false;
  if (address->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) return true;
    return IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127;
  }
  return false;
}

}  // namespace tqz::capi

namespace {

template <typename Body>
unsigned int traced(const char* function, Body&& body) noexcept {
  return tqz::boundary::guarded(function, [&]() -> unsigned int {
    unsigned int rc = 0;
    // The scope keeps the address of rc, so rc is declared first and outlives it, and the body's
    // result is stored in rc before the scope closes.
    PiSvDTrace scope(dTraceCO, PiSvDTrace::UInt, &rc, function);
    rc = body();
    return rc;
  });
}

}  // namespace

extern "C" {

TQZ_EXPORT unsigned int tqzCO_IPCConnect(int port, unsigned long* clientHandle, unsigned long timeout) {
  return traced("IPC:tqzCO_IPCConnect", [&]() -> unsigned int {
    if (clientHandle == nullptr) return tqz::rc::kNullPointer;
    auto client = std::make_unique<tqzIPC_Client>(timeout, static_cast<unsigned int>(port));
    if (unsigned int rc = client->sockets().connect()) return rc;
    *clientHandle = gClientHandleMgr.getHandle(client.get());
    // Ownership is given up only once the table has the object; if getHandle throws, the
    // unique_ptr still frees it.
    client.release();
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_IPCSend(unsigned long clientHandle, const unsigned char* data, unsigned long length) {
  return traced("IPC:tqzCO_IPCSend", [&]() -> unsigned int {
    auto client = gClientHandleMgr.hold(clientHandle);
    if (!client) return tqz::rc::kBadHandle;
    // The handle is checked before the data, so a bad handle wins over a null pointer. Null data
    // is accepted with length 0.
    if (data == nullptr && length != 0) return tqz::rc::kNullPointer;
    unsigned int rc = client->sockets().send(data, length);
    // The channel has no flush of its own: what was sent is on its way.
    if (rc == 0) rc = client->sockets().flush();
    return rc;
  });
}

TQZ_EXPORT unsigned int tqzCO_IPCReceive(unsigned long clientHandle, unsigned char* buffer, unsigned long* length,
                                         unsigned long maximum) {
  return traced("IPC:tqzCO_IPCReceive", [&]() -> unsigned int {
    auto client = gClientHandleMgr.hold(clientHandle);
    if (!client) return tqz::rc::kBadHandle;
    // A null buffer is accepted only with a maximum of 0; length must be given in any case.
    if (length == nullptr || (buffer == nullptr && maximum != 0)) return tqz::rc::kNullPointer;
    return client->sockets().receive(buffer, length, maximum);
  });
}

// The inner block drops the hold before the handle is retired. A failed disconnect still retires
// the handle, and its code is returned if this call did the retiring.
TQZ_EXPORT unsigned int tqzCO_IPCDisconnect(unsigned long clientHandle, unsigned long type) {
  return traced("IPC:tqzCO_IPCDisconnect", [&]() -> unsigned int {
    unsigned int rc = 0;
    {
      auto client = gClientHandleMgr.hold(clientHandle);
      if (!client) return tqz::rc::kBadHandle;
      rc = client->sockets().disconnect(static_cast<int>(type & 0xFF));
    }
    // Another thread's disconnect of the same handle meanwhile: only one
    // of the two clears it.
    return gClientHandleMgr.retire(clientHandle) ? rc : tqz::rc::kBadHandle;
  });
}

TQZ_EXPORT unsigned int tqzCO_IPCStart(unsigned int* port, unsigned long* serverHandle) {
  return traced("IPC:tqzCO_IPCStart", [&]() -> unsigned int {
    if (port == nullptr || serverHandle == nullptr) return tqz::rc::kNullPointer;
    auto server = std::make_unique<tqzIPC_Server>(0, 0);
    unsigned int bound = *port & 0xFFFFu;
    // On failure neither output is written. On success the caller's port is set from bound as it
    // stands after listen.
    if (unsigned int rc = server->sockets().listen(bound, 1)) return rc;
    *port = bound;
    *serverHandle = gServerHandleMgr.getHandle(server.get());
    server.release();
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_IPCWait(unsigned long serverHandle, unsigned long* clientHandle,
                                      unsigned long timeout) {
  return traced("IPC:tqzCO_IPCWait", [&]() -> unsigned int {
    // The hold lasts through the accept, so the listener stays referenced while this call waits.
    auto server = gServerHandleMgr.hold(serverHandle);
    if (!server) return tqz::rc::kBadHandle;
    if (clientHandle == nullptr) return tqz::rc::kNullPointer;
    int socket = -1;
    PiCoIPAddr peer;
    unsigned int unused = 0;
    if (unsigned int rc = server->sockets().accept(socket, peer, unused, timeout)) return rc;
    // Tested before any client object exists, so a refused socket has no owner yet and is closed
    // by hand.
    if (!tqz::capi::isLoopback(peer.getAddr())) {
      ::close(socket);
      return tqz::rc::kWsaAccessDenied;
    }
    const unsigned int peerPort = peer.getPort();
    auto client = std::make_unique<tqzIPC_Client>(socket, peer, peerPort);
    *clientHandle = gClientHandleMgr.getHandle(client.get());
    client.release();
    return 0;
  });
}

// Follows the order of tqzCO_IPCDisconnect on the server table. Accepted connections have client
// handles of their own, which this call leaves alone.
TQZ_EXPORT unsigned int tqzCO_IPCStop(unsigned long serverHandle, unsigned long type) {
  return traced("IPC:tqzCO_IPCStop", [&]() -> unsigned int {
    unsigned int rc = 0;
    {
      auto server = gServerHandleMgr.hold(serverHandle);
      if (!server) return tqz::rc::kBadHandle;
      rc = server->sockets().disconnect(static_cast<int>(type & 0xFF));
    }
    return gServerHandleMgr.retire(serverHandle) ? rc : tqz::rc::kBadHandle;
  });
}

}  // extern "C"
