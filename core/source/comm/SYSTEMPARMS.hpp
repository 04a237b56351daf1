#pragma once
// The connection parameters of one system object. The system object owns the
// block; its security object, its servers, their parameters and sockets read
// it by reference, so a change made through the system object reaches every
// connection of that system.
#include <cstdint>

#include "platform/export.hpp"

class PiCoCallback;
class PiCoSystemConfig;
class PiSySecurity;
class PiCoServer;

namespace tqz::comm {

// What a server connection needs of its system's security object: the
// start-server exchange on a connection that has just been made. The security
// object sits above the communications and implements it.
class ServerAuthenticator {
 public:
  // 0, or the sign-on code of the exchange (already reported).
  virtual unsigned int flowStartServerSecurity(PiCoServer* server) = 0;

 protected:
  ~ServerAuthenticator() = default;
};

}  // namespace tqz::comm

struct TQZ_EXPORT SYSTEMPARMS {
  static constexpr std::uint32_t kMaxObjectID = 9999;
  static constexpr unsigned long kMaxTimeout = 3600;
  static constexpr unsigned long kAddrOverrideLength = 47;

  unsigned long ipAddressLookupMode = 0;  // 0-5; 4: the override is used, no lookup
  unsigned long portLookupMode = 0;       // 0 server mapper, 1 services database, 2 table / caller's port
  std::int32_t sslEnabled = 0;            // 0 or 1
  char ipAddrOverride[kAddrOverrideLength + 1] = {};  // dotted IPv4 text, empty when not set
  PiCoCallback* callback = nullptr;       // optional
  PiSySecurity* pSecurity = nullptr;      // the system's own security object
  // The same object, as the servers reach it for the start-server exchange.
  tqz::comm::ServerAuthenticator* authenticator = nullptr;
  PiCoSystemConfig* configuration = nullptr;  // owned by the system object
  unsigned long timeout = 0;              // connect time-out in seconds, 0-3600
  // The system name as the security object keeps it (narrow and wide).
  const char* systemName = nullptr;
  const wchar_t* systemNameW = nullptr;
  char tracePrefix[12] = {};              // "SysObj " and the object ID
  std::uint32_t objectID = 0;             // 1 to 9999

  // Stores the ID and builds the trace prefix from it.
  void setObjectID(std::uint32_t id);
};

namespace tqz::comm {

// Takes the object ID that `next` holds and advances it: 1 to 9999, then 1
// again. The caller keeps the process-wide counter under its lock.
TQZ_EXPORT std::uint32_t takeObjectID(std::uint32_t& next);

}  // namespace tqz::comm
