// Host name and address lookups through the C interface, without opening a
// connection. Every text result is terminated; a buffer that is too small
// gives 111 with the length needed, and a failed reverse lookup gives the
// resolver's code instead of a placeholder text.
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/trace/PiSvTrcData.hpp"
#include "base/util/PiNlString.hpp"
#include "base/util/winapi.hpp"
#include "capi/tqzco_frame.hpp"
#include "comm/PiCoIPAddr.hpp"
#include "comm/PiCoParms.hpp"
#include "comm/PiCoSockets.hpp"
#include "comm/SYSTEMPARMS.hpp"
#include "platform/export.hpp"
#include "security/PiSySecurityConfig.hpp"
#include "tqzco.h"

using tqz::capi::Held;
using tqz::capi::traced;

namespace {

// The copy rule of the lookups: the text and its terminator, or 111 with
// the length needed in *length.
unsigned int copyTerminated(const std::string& text, char* buffer, unsigned long* length) {
  const unsigned long needed = static_cast<unsigned long>(text.size()) + 1;
  if (*length < needed) {
    *length = needed;
    return tqz::rc::kBufferOverflow;
  }
  std::memcpy(buffer, text.c_str(), needed);
  return 0;
}

// A lookup socket object of its own for one call: service 0 over an all-zero
// parameter record, no socket.
struct LookupSocket {
  SYSTEMPARMS parms{};
  PiSvTrcData trace{"Comm-Base", 0};
  PiCoParms serviceParms{0, parms};
  PiCoSockets sockets{trace, serviceParms};
};

// The host name of a numeric address text: the name when the resolver has
// one, else the numeric form; the resolver's code when the lookup fails.
unsigned int reverseLookup(const char* address, std::string& host) {
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST;
  hints.ai_family = tqz::comm::ipv4Only() ? AF_INET : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* results = nullptr;
  int result = ::getaddrinfo(address, nullptr, &hints, &results);
  if (result != 0) return tqz::comm::resolverCode(result);
  char name[NI_MAXHOST] = {};
  result = ::getnameinfo(results->ai_addr, results->ai_addrlen, name, sizeof name, nullptr, 0, 0);
  ::freeaddrinfo(results);
  if (result != 0) return tqz::comm::resolverCode(result);
  host = name;
  return 0;
}

}  // namespace

extern "C" {

TQZ_EXPORT unsigned int tqzCO_GetHostByName(unsigned long systemHandle, char* buffer, unsigned long* length) {
  return traced(dTraceCO2, "tqzCO_GetHostByName", [&]() -> unsigned int {
    Held held(systemHandle);
    if (held.rc() != 0) return held.rc();
    if (buffer == nullptr || length == nullptr) return tqz::rc::kNullPointer;
    LookupSocket lookup;
    char address[SYSTEMPARMS::kAddrOverrideLength + 1] = {};
    const unsigned int rc = lookup.sockets.getHostByName(held->getSystemName(), address, sizeof address, nullptr);
    if (rc != 0) return rc;
    return copyTerminated(address, buffer, length);
  });
}

TQZ_EXPORT unsigned int tqzCO_GetHostByAddr(unsigned long systemHandle, char* buffer, unsigned long* length) {
  return traced(dTraceCO2, "tqzCO_GetHostByAddr", [&]() -> unsigned int {
    Held held(systemHandle);
    if (held.rc() != 0) return held.rc();
    if (buffer == nullptr || length == nullptr) return tqz::rc::kNullPointer;
    char address[SYSTEMPARMS::kAddrOverrideLength + 1] = {};
    if (unsigned int rc = held->getIPAddr(address)) return rc;
    std::string host;
    if (unsigned int rc = reverseLookup(address, host)) return rc;
    return copyTerminated(host, buffer, length);
  });
}

TQZ_EXPORT unsigned int tqzCO_GetHostName(char* buffer, unsigned long length) {
  return traced(dTraceCO2, "tqzCO_GetHostName", [&]() -> unsigned int {
    if (buffer == nullptr) return tqz::rc::kNullPointer;
    if (length == 0) return tqz::rc::kBufferOverflow;
    buffer[0] = '\0';
    if (::gethostname(buffer, length) != 0) {
      const int error = errno;
      buffer[0] = '\0';
      return static_cast<unsigned int>(tqz::winapi::socketErrorFromErrno(error));
    }
    // A name cut to the buffer comes without its terminator.
    if (std::memchr(buffer, '\0', length) == nullptr) {
      buffer[0] = '\0';
      return tqz::rc::kBufferOverflow;
    }
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_IsValidIPAddressW(const wchar_t* text) {
  return traced(dTraceCO2, "tqzCO_IsValidIPAddressW", [&]() -> unsigned int {
    if (text == nullptr || text[0] == L'\0') return tqz::rc::kInvalidParameter;
    const PiNlString narrow = PiNlWString::other(text);
    PiCoIPAddr address;
    return address.setAddr(narrow.c_str());
  });
}

TQZ_EXPORT unsigned int tqzCO_UpdateEnvVarPath(const char*, const char*, unsigned long) { return 0; }

TQZ_EXPORT unsigned int tqzCO_GetKerberosTicket(unsigned long systemHandle, unsigned char* ticket,
                                                unsigned long* length) {
  return traced(dTraceCO2, "tqzCO_GetKerberosTicket", [&]() -> unsigned int {
    if (ticket == nullptr || length == nullptr) return tqz::rc::kNullPointer;
    Held held(systemHandle);
    if (held.rc() != 0) return held.rc();
    char host[256] = {};
    unsigned long hostLength = sizeof host;
    tqzCO_GetHostByAddr(systemHandle, host, &hostLength);
    return static_cast<unsigned int>(pisykerb().getKerberosTicket(host, ticket, length));
  });
}

}  // extern "C"
