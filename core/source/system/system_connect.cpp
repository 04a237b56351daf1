// Sign-on, connect and disconnect of a system object's services, and the
// per-service tuning of their sockets.
#include "base/service/PiSvMessage.hpp"
#include "base/trace/PiSvDTrace.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "comm/PiCoSystemConfig.hpp"
#include "nls/nls_services.hpp"
#include "platform/return_codes.hpp"
#include "system/PiCoSystem.hpp"
#include "system/system_fill.hpp"

namespace {

// Signs a system object on, keeps one server object per service slot, and connects, disconnects
// and tunes those servers. Both connect calls find or create their server through getServer, then
// hand it to connectAttempts, which signs on before connecting and repeats the pair when a fresh
// sign-on could help. The tuning setters reach the same server objects but refuse live ones, so
// settings have to come before the connect. signonMutex_ guards the sign-on, mutex_ the table of
// slots.
PiSvTrcData& trace() { return dTraceCO3; }
// Limit of sign-on and connect rounds in one connectAttempts call. If each connect fails in a way
// that a sign-on could cure, rounds 1 to 4 force a new validation and round 5 returns its error.
constexpr int kConnectAttempts = 5;

}  // namespace

unsigned int PiCoSystem::signon() {
  unsigned int rc = 0;
  // The trace scope gets the address of rc, so results are stored in rc before they are returned,
  // as in "return rc = ..."; returning a bare constant would leave the old value in rc.
  PiSvDTrace scope(trace(), PiSvDTrace::UInt, &rc, "sysobj signon");
  // One sign-on of this object at a time, the saving of its settings
  // included.
  std::lock_guard<std::mutex> hold(signonMutex_);
  // A table download would sign on through this object again.
  tqz::nls::TableDownloadHold noDownloads;
  rc = security_.signon();
  if (rc == 0) {
    // Mode 0 adds a system that is not configured yet; for a configured one it refreshes the host
    // values and reports 6116. The result is dropped, so a save that fails or adds nothing does
    // not fail the sign-on.
    if (security_.getPersistenceMode() == 0 && config_ != nullptr)
      tqz::system::saveToSettings(*config_, this, 0, nullptr);
    PiSvMessage::clearMessageList();
  }
  return rc;
}

// A sign-on error ends the loop at once, while a connect error is first put to signonCouldCure.
// With clearMessages false, a success leaves in the message list whatever the server's connect put
// there.
unsigned int PiCoSystem::connectAttempts(PiCoServer* server, bool clearMessages) {
  unsigned int rc = 0;
  for (int attempt = 1; attempt <= kConnectAttempts; ++attempt) {
    rc = signon();
    if (rc != 0) return rc;
    rc = server->connect();
    if (rc == 0) {
      if (clearMessages) PiSvMessage::clearMessageList();
      return 0;
    }
    // Only a failure that signing on again could cure is tried again.
    if (!security_.signonCouldCure(rc) || attempt == kConnectAttempts) return rc;
    // signon() has released this mutex by now, and the lock ends with the loop body, before the
    // next signon() takes it. A std::mutex is not recursive, so holding it across that call would
    // deadlock.
    std::lock_guard<std::mutex> hold(signonMutex_);
    security_.forceValidate();
  }
  return rc;
}

unsigned int PiCoSystem::connect(unsigned long service, PiCoServerWorkQueue** queue) {
  unsigned int rc = 0;
  PiSvDTrace scope(trace(), PiSvDTrace::UInt, &rc, "sysobj connect (by service)");
  // Cleared up front so that a caller finds null, not a stale queue, after a failure.
  if (queue != nullptr) *queue = nullptr;
  trace() << parms_.tracePrefix << " : connect service=" << service << std::endl;
  // Slot 0 holds the server of connects by name or port, so it cannot be asked for by number here.
  if (service == 0) return rc = tqz::rc::kBadService;
  PiCoServer* server = nullptr;
  rc = getServer(service, &server, CreateOrAny);
  if (rc != 0) return rc;
  rc = connectAttempts(server, true);
  if (rc == 0 && queue != nullptr) *queue = server->queue();
  return rc;
}

unsigned int PiCoSystem::connect(const char* serviceName, unsigned long port, PiCoServerWorkQueue** queue) {
  unsigned int rc = 0;
  PiSvDTrace scope(trace(), PiSvDTrace::UInt, &rc, "sysobj connect (by svcname/port)");
  if (queue != nullptr) *queue = nullptr;
  trace() << parms_.tracePrefix << " : connect svcName='" << (serviceName != nullptr ? serviceName : "NULL")
          << "', svcPort=" << port << std::endl;
  // Without a port the service name has to lead to one, so the name is required and lookup mode 2
  // is turned down, both before a server is created. With a port given, the name may be null or
  // empty.
  if (port == 0) {
    if (serviceName == nullptr || serviceName[0] == '\0') return rc = tqz::rc::kBadService;
    if (parms_.portLookupMode == 2) return rc = tqz::rc::kBadServerMapperReply;
  }
  PiCoServer* server = nullptr;
  // Connects by name or port share slot 0: a second one gets the same server object and replaces
  // its name or port, and an empty name leaves the former one in place.
  rc = getServer(0, &server, CreateOrAny);
  if (rc != 0) return rc;
  if (serviceName != nullptr && serviceName[0] != '\0') server->parms().serviceName(serviceName);
  if (port != 0) {
    server->parms().setRemotePort(static_cast<std::uint32_t>(port));
    // The mode belongs to the whole object, not to this server. After a connect with port 5000 it
    // is 2, and a later connect by name with port 0 ends with kBadServerMapperReply unless the
    // mode has been set anew.
    parms_.portLookupMode = 2;
  }
  rc = connectAttempts(server, false);
  if (rc == 0 && queue != nullptr) *queue = server->queue();
  return rc;
}

// Finds or creates the server of a slot without connecting it. An empty slot gives kNotConnected
// for AliveOnly and ExistingOnly, and a new server otherwise. A filled slot is refused when
// CreateIfNotAlive meets a live server or AliveOnly one that is not alive. The slot keeps the
// pointer, so the caller only borrows the server.
unsigned int PiCoSystem::getServer(unsigned long service, PiCoServer** server, unsigned int state) {
  unsigned int rc = 0;
  PiSvDTrace scope(trace(), PiSvDTrace::UInt, &rc, "sysobj getServer");
  if (server == nullptr) {
    trace() << parms_.tracePrefix << " : BUG: sysobj getServer, ppServer is NULL!" << std::endl;
    return rc = tqz::rc::kGeneralFailure;
  }
  // Has to come before the table is indexed. The pointer of the caller is not cleared on this
  // path, which is why the callers here start theirs at null.
  if (service >= kServiceSlots) {
    trace() << parms_.tracePrefix << " : getServer, service is INVALID!" << std::endl;
    return rc = tqz::rc::kBadService;
  }
  // Held from the look at the slot until it is filled; otherwise two threads could both find it
  // empty and each create a server, and one would be lost.
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  *server = nullptr;
  PiCoServer*& slot = servers_[service];
  if (slot == nullptr) {
    if (state == AliveOnly || state == ExistingOnly) return rc = tqz::rc::kNotConnected;
    slot = new PiCoServer(service, parms_);
    trace() << parms_.tracePrefix << " : getServer: ALLOCATED new PiCoServer, svc=" << service << std::endl;
    *server = slot;
    return rc;
  }
  // alive() answers 0 for a live server, in the manner of a return code.
  const bool alive = slot->alive() == 0;
  if (state == CreateIfNotAlive && alive) return rc = tqz::rc::kServerConnected;
  if (state == AliveOnly && !alive) return rc = tqz::rc::kNotConnected;
  *server = slot;
  return rc;
}

// Passes getServer's code out through rc and turns a failure into null, so the caller needs a
// single test.
PiCoServer* PiCoSystem::serverOrNull(unsigned long service, unsigned int state, unsigned int& rc) {
  PiCoServer* server = nullptr;
  rc = getServer(service, &server, state);
  return rc == 0 ? server : nullptr;
}

unsigned int PiCoSystem::getServerWorkQueue(unsigned long service, PiCoServerWorkQueue** queue) {
  unsigned int rc = 0;
  PiSvDTrace scope(trace(), PiSvDTrace::UInt, &rc, "sysobj getServerWorkQueue");
  if (queue == nullptr) return rc = tqz::rc::kNullPointer;
  *queue = nullptr;
  // AliveOnly creates nothing: asking for the queue of an unused slot gives kNotConnected and
  // leaves the slot empty.
  PiCoServer* server = serverOrNull(service, AliveOnly, rc);
  if (server != nullptr) *queue = server->queue();
  return rc;
}

// Drops the code, so null stands for a bad service as well as for a server that is not alive.
PiCoServerWorkQueue* PiCoSystem::getServerWorkQueue(unsigned long service) {
  PiCoServerWorkQueue* queue = nullptr;
  getServerWorkQueue(service, &queue);
  return queue;
}

unsigned int PiCoSystem::disconnect(unsigned long service, int force) {
  unsigned int rc = 0;
  PiSvDTrace scope(trace(), PiSvDTrace::UInt, &rc, "sysobj disconnect");
  trace() << parms_.tracePrefix << " : disconnect service=" << service << std::endl;
  // Only 1 forces; a value such as 2 disconnects like 0.
  const bool forced = force == 1;
  if (service == kAllServices) {
    for (unsigned long slot = 0; slot < kServiceSlots; ++slot) {
      PiCoServer* server = nullptr;
      // ExistingOnly also returns servers that are no longer alive. Empty slots are skipped and
      // are no error, so with no server at all the result is 0.
      if (getServer(slot, &server, ExistingOnly) != 0) continue;
      trace() << parms_.tracePrefix << " : disconnect ALL: discon svc=" << slot << std::endl;
      unsigned int one = server->disconnect(forced);
      // Keeps the first error but goes on with the other slots: results 0, 7 and 9 give 7, and all
      // three servers were asked to disconnect.
      if (rc == 0) rc = one;
    }
  } else if (service >= kServiceSlots) {
    trace() << parms_.tracePrefix << " : INVALID service for sysobj disconnect!" << std::endl;
    return rc = tqz::rc::kBadService;
  } else {
    PiCoServer* server = nullptr;
    rc = getServer(service, &server, ExistingOnly);
    if (rc != 0)
      trace() << parms_.tracePrefix << " : disconnect: service was not connected (getServer for it failed)"
              << std::endl;
    else
      rc = server->disconnect(forced);
  }
  if (rc == 0) PiSvMessage::clearMessageList();
  return rc;
}

unsigned int PiCoSystem::isConnected(unsigned long service, unsigned long* count) {
  unsigned int rc = 0;
  PiSvDTrace scope(trace(), PiSvDTrace::UInt, &rc, "sysobj isConnected");
  if (count != nullptr) *count = 0;
  if (service < kServiceSlots) {
    PiCoServer* server = nullptr;
    rc = getServer(service, &server, AliveOnly);
    if (rc == 0 && count != nullptr) *count = 1;
    return rc;
  }
  if (service == kAnyService || service == kAllServices) {
    unsigned int first = 0;
    unsigned long connected = 0;
    for (unsigned long slot = 0; slot < kServiceSlots; ++slot) {
      PiCoServer* server = nullptr;
      unsigned int one = getServer(slot, &server, AliveOnly);
      if (one == 0) {
        ++connected;
        // One live slot settles the question, and the errors of earlier slots are dropped.
        if (service == kAnyService) {
          if (count != nullptr) *count = 1;
          return rc = 0;
        }
      } else if (first == 0) {
        first = one;
      }
    }
    if (service == kAllServices && count != nullptr) *count = connected;
    // For all services, 0 needs every slot alive. With two live servers and the other slots empty,
    // the count is 2 and the result kNotConnected, so callers who want the number must read the
    // count.
    return rc = first;
  }
  trace() << parms_.tracePrefix << " : isConnected: INVALID service!" << std::endl;
  return rc = tqz::rc::kBadService;
}

// ---- per-service tuning

namespace {

// Shared path of the setters. CreateIfNotAlive refuses a live server with kServerConnected and
// creates one for an empty slot, so the change waits in the server's parameters for a later
// connect.
template <typename Change>
unsigned int tune(PiCoSystem& system, unsigned long service, const char* what, Change change) {
  PiCoServer* server = nullptr;
  unsigned int rc = system.getServer(service, &server, PiCoSystem::CreateIfNotAlive);
  if (rc != 0) {
    trace() << system.parms().tracePrefix << " : " << what << ", failed to getServer, rc=" << rc << std::endl;
    return rc;
  }
  change(server->parms().perf(), server->parms());
  return 0;
}

// Shared path of the getters. CreateOrAny makes a server for an empty slot, so reading an unused
// service allocates one and returns its initial settings. A failure reads as 0, and only the trace
// tells it from a stored 0.
template <typename Read>
unsigned int read(PiCoSystem& system, unsigned long service, const char* what, Read reader) {
  PiCoServer* server = nullptr;
  unsigned int rc = system.getServer(service, &server, PiCoSystem::CreateOrAny);
  if (rc != 0) {
    trace() << system.parms().tracePrefix << " : " << what << ", failed to get server, rc=" << rc << std::endl;
    return 0;
  }
  return reader(server->parms().perf());
}

}  // namespace

unsigned int PiCoSystem::setNagling(int on, unsigned long service) {
  return tune(*this, service, "setNagling", [on](PiCoPerfSettings& perf, PiCoParms& parms) {
    if (on != 0) {
      perf.flags |= PiCoPerfSettings::kNagleEnabled;
      // Nagle's algorithm already gathers small writes in TCP, so the send cache and its threshold
      // are set to 0 with it. Turning it off clears the flag alone and does not bring the former
      // sizes back.
      parms.sendCacheSizeAndThreshHold(0, 0);
    } else {
      perf.flags &= ~PiCoPerfSettings::kNagleEnabled;
    }
  });
}

int PiCoSystem::getNagling(unsigned long service) {
  return static_cast<int>(read(*this, service, "getNagling", [](const PiCoPerfSettings& perf) {
    return perf.nagleEnabled() ? 1u : 0u;
  }));
}

unsigned int PiCoSystem::setKeepAlive(int on, unsigned long service) {
  return tune(*this, service, "setKeepAlive", [on](PiCoPerfSettings& perf, PiCoParms&) {
    if (on != 0)
      perf.flags |= PiCoPerfSettings::kKeepAlivesEnabled;
    else
      perf.flags &= ~PiCoPerfSettings::kKeepAlivesEnabled;
  });
}

int PiCoSystem::getKeepAlive(unsigned long service) {
  return static_cast<int>(read(*this, service, "getKeepAlive", [](const PiCoPerfSettings& perf) {
    return perf.keepAlivesEnabled() ? 1u : 0u;
  }));
}

unsigned int PiCoSystem::setSendBufSizeAndThreshold(unsigned int size, unsigned int threshold,
                                                    unsigned long service) {
  return tune(*this, service, "setSendBufSizeAndThreshold",
              [=](PiCoPerfSettings&, PiCoParms& parms) { parms.sendCacheSizeAndThreshHold(size, threshold); });
}

unsigned int PiCoSystem::getSendBufSize(unsigned long service) {
  return read(*this, service, "getSendBufSize", [](const PiCoPerfSettings& perf) { return perf.sendCacheSize; });
}

unsigned int PiCoSystem::getSendNBytesThreshold(unsigned long service) {
  return read(*this, service, "getSendNBytesThreshold",
              [](const PiCoPerfSettings& perf) { return perf.sendThreshHold; });
}

unsigned int PiCoSystem::setSendMaxSize(unsigned int size, unsigned long service) {
  return tune(*this, service, "setSendMaxSize", [=](PiCoPerfSettings& perf, PiCoParms&) {
    // 0 means no limit and is stored as kNoSendLimit, so getSendMaxSize then returns that constant
    // and not the 0 that was passed in.
    perf.sendMaxSize = size == 0 ? PiCoPerfSettings::kNoSendLimit : size;
  });
}

unsigned int PiCoSystem::getSendMaxSize(unsigned long service) {
  return read(*this, service, "getSendMaxSize", [](const PiCoPerfSettings& perf) { return perf.sendMaxSize; });
}

// Stored as given: unlike setSendMaxSize, a 0 is not translated here.
unsigned int PiCoSystem::setSendTimeout(unsigned int ms, unsigned long service) {
  return tune(*this, service, "setSendTimeout", [=](PiCoPerfSettings& perf, PiCoParms&) { perf.sendTimeout = ms; });
}

unsigned int PiCoSystem::getSendTimeout(unsigned long service) {
  return read(*this, service, "getSendTimeout", [](const PiCoPerfSettings& perf) { return perf.sendTimeout; });
}

unsigned int PiCoSystem::setReceiveTimeout(unsigned int ms, unsigned long service) {
  return tune(*this, service, "setReceiveTimeout",
              [=](PiCoPerfSettings& perf, PiCoParms&) { perf.recvTimeout = ms; });
}

unsigned int PiCoSystem::getReceiveTimeout(unsigned long service) {
  return read(*this, service, "getReceiveTimeout", [](const PiCoPerfSettings& perf) { return perf.recvTimeout; });
}

unsigned int PiCoSystem::setWSSendBufferSize(unsigned int size, unsigned long service) {
  return tune(*this, service, "setWSSendBufferSize",
              [=](PiCoPerfSettings& perf, PiCoParms&) { perf.wsSendBufferSize = size; });
}

unsigned int PiCoSystem::getWSSendBufferSize(unsigned long service) {
  return read(*this, service, "getWSSendBufferSize",
              [](const PiCoPerfSettings& perf) { return perf.wsSendBufferSize; });
}

unsigned int PiCoSystem::setWSRecvBufferSize(unsigned int size, unsigned long service) {
  return tune(*this, service, "setWSRecvBufferSize",
              [=](PiCoPerfSettings& perf, PiCoParms&) { perf.wsRecvBufferSize = size; });
}

unsigned int PiCoSystem::getWSRecvBufferSize(unsigned long service) {
  return read(*this, service, "getWSRecvBufferSize",
              [](const PiCoPerfSettings& perf) { return perf.wsRecvBufferSize; });
}
