// Server handles and raw I/O on a system's connection. A server handle names
// an entry of a table that holds the system object (with the use that
// tqzCO_GetSrvHandle took for the caller) and the service, never an address:
// every call looks the entry up again, so a released or made-up handle is
// refused (4010) instead of reaching freed memory. The entry's use keeps the
// object, and so its connections, alive after tqzCO_DeleteSystem until the
// server handle is released.
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/c_boundary.hpp"
#include "platform/export.hpp"
#include "platform/return_codes.hpp"
#include "system/PiCoSystem.hpp"
#include "tqzco.h"
#include "base/os/fork_guard.hpp"
#include "platform/lasting.hpp"

namespace tqz::capi {
namespace {

struct ServerEntry {
  PiCoSystem* system;
  unsigned long systemHandle;
  unsigned long service;
};

struct ServerHandles {
  std::mutex lock;
  std::unordered_map<unsigned long, ServerEntry> entries;
  unsigned long next = 1;
};

ServerHandles& table() {
  static ServerHandles* handles = &tqz::keep<ServerHandles>();
  static const tqz::os::ForkHold forFork(handles->lock);
  return *handles;
}

// Runs io on the server of a handle with one more use of its system object
// for the length of the call, so a release in another thread meanwhile
// cannot free the object under it.
template <typename IO>
unsigned int withServer(unsigned long serverHandle, IO io) {
  PiCoSystem* system = nullptr;
  unsigned long service = 0;
  {
    ServerHandles& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto at = t.entries.find(serverHandle);
    if (at == t.entries.end()) return rc::kBadHandle;
    system = at->second.system;
    service = at->second.service;
    PiCoSystem::useObject(system);
  }
  PiCoServer* server = nullptr;
  unsigned int rc = system->getServer(service, &server, PiCoSystem::ExistingOnly);
  if (rc == 0) rc = io(*server);
  PiCoSystem::releaseObject(system);
  return rc;
}

}  // namespace
}  // namespace tqz::capi

extern "C" {

TQZ_EXPORT unsigned long tqzCO_GetSrvHandle(unsigned long systemHandle, unsigned long service) {
  return tqz::boundary::guardedOr<unsigned long>("tqzCO_GetSrvHandle", 0, 0, [&]() -> unsigned long {
    PiCoSystem* system = nullptr;
    if (PiCoSystem::getObject(systemHandle, &system) != 0) return 0;
    if (system->getServerWorkQueue(service) == nullptr) {
      PiCoSystem::releaseObject(system);
      return 0;
    }
    // The use taken stays with the entry until tqzCO_ReleaseSrvHandle.
    tqz::capi::ServerHandles& t = tqz::capi::table();
    std::lock_guard<std::mutex> hold(t.lock);
    unsigned long handle = t.next++;
    t.entries[handle] = {system, systemHandle, service};
    return handle;
  });
}

// Releases only a handle that tqzCO_GetSrvHandle gave for this system
// handle and that is still held; anything else releases nothing. The system
// handle itself may already be deleted: the entry's use is what is given
// back. Server handle 0, which GetSrvHandle gives for "no connection", is
// answered with 6 as callers of the raw interface test for.
TQZ_EXPORT unsigned int tqzCO_ReleaseSrvHandle(unsigned long systemHandle, unsigned long serverHandle) {
  return tqz::boundary::guarded("tqzCO_ReleaseSrvHandle", [&]() -> unsigned int {
    if (serverHandle == 0) return tqz::rc::kInvalidHandle;
    PiCoSystem* system = nullptr;
    {
      tqz::capi::ServerHandles& t = tqz::capi::table();
      std::lock_guard<std::mutex> hold(t.lock);
      auto at = t.entries.find(serverHandle);
      if (at == t.entries.end() || at->second.systemHandle != systemHandle) return tqz::rc::kBadHandle;
      system = at->second.system;
      t.entries.erase(at);
    }
    PiCoSystem::releaseObject(system);
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_Send(unsigned long serverHandle, const unsigned char* buffer, unsigned long length) {
  return tqz::boundary::guarded("tqzCO_Send", [&]() -> unsigned int {
    if (buffer == nullptr && length != 0) return tqz::rc::kNullPointer;
    return tqz::capi::withServer(serverHandle, [&](PiCoServer& server) { return server.send(buffer, length); });
  });
}

TQZ_EXPORT unsigned int tqzCO_Flush(unsigned long serverHandle) {
  return tqz::boundary::guarded("tqzCO_Flush", [&]() -> unsigned int {
    return tqz::capi::withServer(serverHandle, [](PiCoServer& server) { return server.flush(); });
  });
}

TQZ_EXPORT unsigned int tqzCO_Recv(unsigned long serverHandle, unsigned char* buffer, unsigned long* length,
                                   unsigned long maximum) {
  return tqz::boundary::guarded("tqzCO_Recv", [&]() -> unsigned int {
    if (length == nullptr) return tqz::rc::kNullPointer;
    unsigned int rc = tqz::capi::withServer(serverHandle, [&](PiCoServer& server) {
      return server.receive(buffer, length, maximum);
    });
    if (rc != 0) *length = 0;
    return rc;
  });
}

TQZ_EXPORT void tqzCO_GetSeeds(unsigned long serverHandle, std::uint64_t* clientSeed, std::uint64_t* serverSeed) {
  tqz::boundary::guardedVoid("tqzCO_GetSeeds", [&] {
    // A handle that names no server leaves no stale seeds behind: 0 is
    // never a seed of a connection.
    if (clientSeed != nullptr) *clientSeed = 0;
    if (serverSeed != nullptr) *serverSeed = 0;
    tqz::capi::withServer(serverHandle, [&](PiCoServer& server) {
      server.getSeeds(clientSeed, serverSeed);
      return 0u;
    });
  });
}

TQZ_EXPORT unsigned int tqzCO_Alive(unsigned long serverHandle) {
  return tqz::boundary::guarded("tqzCO_Alive", [&]() -> unsigned int {
    return tqz::capi::withServer(serverHandle, [](PiCoServer& server) { return server.alive(); });
  });
}

TQZ_EXPORT unsigned int tqzCO_GetRemotePort(unsigned long serverHandle, unsigned short* port) {
  return tqz::boundary::guarded("tqzCO_GetRemotePort", [&]() -> unsigned int {
    if (port == nullptr) return tqz::rc::kNullPointer;
    return tqz::capi::withServer(serverHandle, [&](PiCoServer& server) { return server.getRemotePort(port); });
  });
}

TQZ_EXPORT unsigned int tqzCO_ConnectTCP(unsigned long systemHandle, const char* serverName, unsigned int port) {
  return tqz::boundary::guarded("tqzCO_ConnectTCP", [&]() -> unsigned int {
    PiCoSystem* system = nullptr;
    unsigned int rc = PiCoSystem::getObject(systemHandle, &system);
    if (rc != 0) return rc;
    // A port past 16 bits would be cut to another port on the wire.
    rc = port > 0xFFFFu ? tqz::rc::kInvalidParameter : system->connect(serverName, port, nullptr);
    PiCoSystem::releaseObject(system);
    return rc;
  });
}

}  // extern "C"
