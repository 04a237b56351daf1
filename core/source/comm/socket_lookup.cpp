// Finding the host's address (numeric name, override, the address cache of
// the settings, or the resolver) and the service's port (the host's server
// mapper, the local services database, or the service table).
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>

#include <cstring>
#include <ctime>

#include "base/trace/PiSvTrcData.hpp"
#include "comm/PiCoParms.hpp"
#include "comm/PiCoSockets.hpp"
#include "comm/PiCoSystemConfig.hpp"
#include "comm/mapper_reply.hpp"
#include "comm/socket_internal.hpp"
#include "comm/socket_messages.hpp"
#include "comm/socket_system.hpp"
#include "platform/c_library_locks.hpp"
#include "platform/return_codes.hpp"

using tqz::comm::socketSystem;
using tqz::comm::wide;

namespace {

// Works out where a host's service is reached, leaving the address in address_ and the port in
// port_. getHostIpAddress() prefers a numeric name, then the override, then a cached address that
// is still fresh, and otherwise has getHostByName() ask the resolver and stores the answer.
// getHostPort() follows the port lookup mode and may open a short connection to the server mapper.
// Both return 0 or a code, and a callback's answer to a progress message can become that code. The
// remaining methods convert addresses and byte order.
constexpr long long kUnlimited = -1;

struct LookupMode {
  long long lifetime;       // seconds a cached address stays good; 0 never, kUnlimited always
  unsigned int description;  // message describing the mode, 0 for none
};

// Modes 1 to 3 are an hour, a day and a week in seconds. Mode 5 is provisional here:
// getHostIpAddress() replaces its lifetime. An unlisted mode has lifetime 0, so the resolver is
// asked every time.
LookupMode lookupMode(unsigned long mode) {
  switch (mode) {
    case 0: return {0, 1102};
    case 1: return {3600, 1103};
    case 2: return {86400, 1104};
    case 3: return {604800, 1105};
    case 4: return {kUnlimited, 1106};
    case 5: return {kUnlimited, 1107};
    default: return {0, 0};
  }
}

}  // namespace

// buffer may be null when only address_ is wanted. list is filled only if the resolver is asked; a
// numeric name, an override or a fresh cached address leaves it untouched.
unsigned int PiCoSockets::getHostIpAddress(char* buffer, unsigned long size, PiCoIPAddrList* list) {
  trace_ << "TCP:gethostipaddress" << std::endl;
  address_ = PiCoIPAddr();
  const SYSTEMPARMS& system = parms_.systemParms();
  const char* systemName = parms_.systemName();
  unsigned int rc = 0;

  // A name that is itself an address needs no lookup. The callback's answer becomes rc, so a
  // nonzero answer ends the call as a failure although address_ is set.
  if (address_.setAddr(systemName) == 0) {
    rc = reportIMsg(tqz::comm::msg::kNumericName);
  } else if (system.ipAddrOverride[0] != '\0') {
    trace_ << "IP Addr override in use" << std::endl;
    // An override that cannot be read as an address is final: its code is returned, with no
    // fallback to the cache or the resolver.
    rc = address_.setAddr(system.ipAddrOverride);
  } else {
    // An empty text stands for "nothing cached", which is also the outcome when there is no
    // configuration to ask.
    char cached[PiCoSystemConfig::kAddrTextSize] = {};
    std::int64_t stamp = 0;
    if (system.configuration != nullptr) {
      const unsigned long mode = system.ipAddressLookupMode;
      system.configuration->fillIPAddr(cached, systemName, nullptr, &stamp, nullptr, &mode);
    }
    const bool haveCached = cached[0] != '\0';
    if (haveCached) {
      PiNlWString text = wide(cached);
      reportIMsg(tqz::comm::msg::kCachedAddress, text.c_str());
      if (stamp != 0 && trace_.isActive()) {
        char when[64] = {};
        std::time_t t = static_cast<std::time_t>(stamp);
        std::tm parts{};
        {
          // A locale's "%c" may show the zone.
          tqz::platform::CLibraryHold zone(tqz::platform::CLibraryLock::kTimeZone);
          if (localtime_r(&t, &parts) != nullptr) std::strftime(when, sizeof when, "%c", &parts);
        }
        trace_ << "IP Addr cache timestamp: " << when << std::endl;
      }
      rc = address_.setAddr(cached);
    } else {
      trace_ << "IP Addr cache empty" << std::endl;
    }

    LookupMode mode = lookupMode(system.ipAddressLookupMode);
    // Mode 5 trusts the cached address for good once the configuration says a lookup was done;
    // until then, or with nothing cached, lifetime 0 forces a lookup.
    if (system.ipAddressLookupMode == 5) {
      unsigned long done = 0;
      if (haveCached && system.configuration != nullptr)
        system.configuration->getIPAddrLookupDoneW(done, parms_.systemNameW(), nullptr);
      mode.lifetime = done != 0 ? kUnlimited : 0;
    }
    PiNlWString description = tqz::comm::messageText(mode.description);
    reportIMsg(tqz::comm::msg::kAddressLookup, description.c_str());

    // Only mode 4 can arrive here with nothing cached, since mode 5 then has done at 0 and
    // therefore lifetime 0.
    if (mode.lifetime == kUnlimited && !haveCached) {
      // Never looked up and nothing stored: say so, instead of failing later
      // on a socket of no address family.
      trace_ << "IP Addr never looked up and none stored" << std::endl;
      rc = tqz::rc::kNoAddressKnown;
    } else if (mode.lifetime != kUnlimited) {
      const std::int64_t now = tqz::comm::wallClock().nowSeconds();
      // With lifetime 3600 and stamp 1000, the address is still good at 4600 and stale at 4601. A
      // clock set back before the stamp also makes it stale, as the age could not be trusted.
      const bool stale = mode.lifetime == 0 || !haveCached || now < stamp || now - stamp > mode.lifetime;
      if (stale) {
        char found[PiCoSystemConfig::kAddrTextSize] = {};
        // getHostByName() clears address_ first, so a stale cached address is not used as a
        // fallback when the resolver fails. The cache is rewritten only after success and keeps
        // its old entry otherwise.
        rc = getHostByName(systemName, found, sizeof found, list);
        if (rc == 0 && system.configuration != nullptr) {
          trace_ << "Updating IP Address cache: " << found << std::endl;
          PiNlWString text = wide(found);
          system.configuration->saveIPAddrW(text.c_str(), parms_.systemNameW(), nullptr, nullptr);
        }
      }
    }
  }

  if (rc == 0) {
    if (buffer != nullptr) tqz::comm::copyText(buffer, size, address_.getAddrStr());
  } else {
    reportEMsg(tqz::comm::msg::kNoAddress);
  }
  return rc;
}

// Replaces address_ even when the lookup fails, so callers must not count on its earlier value. A
// null buffer or list is accepted.
unsigned int PiCoSockets::getHostByName(const char* name, char* buffer, unsigned long size, PiCoIPAddrList* list) {
  trace_ << "TCP:getHostByName" << std::endl;
  address_ = PiCoIPAddr();
  PiNlWString wideName = wide(name);
  reportIMsg(tqz::comm::msg::kNameLookup, wideName.c_str());

  addrinfo hints{};
  hints.ai_family = tqz::comm::ipv4Only() ? AF_INET : AF_UNSPEC;
  // Naming one socket type and protocol keeps the resolver from listing the same address once for
  // each type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* results = nullptr;
  int result = socketSystem().getaddrinfo(name, nullptr, &hints, &results);
  if (result != 0) {
    unsigned int rc = tqz::comm::resolverCode(result);
    return reportSMsg(L"getaddrinfo()", wideName.c_str(), rc);
  }
  PiCoIPAddrList own;
  // setList() needs a list to fill even when the caller wants none, so a local one stands in; the
  // result is then read from address_.
  PiCoIPAddrList& target = list != nullptr ? *list : own;
  target.setList(results, &address_);
  if (trace_.isActive()) target.dump(trace_);
  if (buffer != nullptr) tqz::comm::copyText(buffer, size, address_.getAddrStr());
  return 0;
}

// With a null name this describes the address already in address_, so an earlier call must have
// set it. With a name, that address is replaced first.
unsigned int PiCoSockets::getHostByAddr(const char* name, char* buffer, unsigned long size) {
  if (name != nullptr) {
    unsigned int rc = getHostByName(name, nullptr, 0, nullptr);
    if (rc != 0) return rc;
  }
  tqz::comm::copyText(buffer, size, address_.getHostStr());
  return 0;
}

unsigned int PiCoSockets::getHostName(char* buffer, unsigned long size) {
  markStarted();
  if (buffer == nullptr || size == 0) return tqz::rc::kInvalidParameter;
  buffer[0] = '\0';
  if (socketSystem().gethostname(buffer, size) != 0) return tqz::comm::lastSocketError();
  // gethostname() need not terminate a name it had to cut short, so the last byte is forced to
  // zero.
  buffer[size - 1] = '\0';
  return 0;
}

unsigned int PiCoSockets::getHostPort() {
  trace_ << "TCP:getHostPort" << std::endl;
  const unsigned long mode = parms_.systemParms().portLookupMode;
  unsigned int rc = 0;
  unsigned int found = 0;
  if (mode == 0) {
    reportIMsg2(tqz::comm::msg::kPortLookup, tqz::comm::msg::kPortByMapper);
    if (parms_.serviceNameLength() == 0) {
      reportIMsg(tqz::comm::msg::kNoServiceName);
      found = parms_.remotePort();
    } else if (port_ == 0) {
      rc = askServerMapper(found);
    } else {
      found = port_;
    }
  } else if (mode == 1) {
    reportIMsg2(tqz::comm::msg::kPortLookup, tqz::comm::msg::kPortByServices);
    int result = socketSystem().getservbyname(parms_.serviceName(), "tcp", found);
    if (result != 0) {
      // The services database sets no error number of its own: a service
      // it does not list is the resolver's "no data".
      rc = result == ENOENT ? 11004u : static_cast<unsigned int>(tqz::winapi::socketErrorFromErrno(result));
      PiNlWString name = wide(parms_.serviceName());
      reportSMsg(L"getservbyname()", name.c_str(), rc);
    }
  } else if (mode == 2) {
    reportIMsg2(tqz::comm::msg::kPortLookup, tqz::comm::msg::kPortByTable);
    found = parms_.remotePort();
  }

  if (rc == 0) {
    // port_ is stored before the callback is told, so a nonzero answer makes the call return that
    // code while the port stays known for next time.
    port_ = found;
    rc = reportIMsg(tqz::comm::msg::kPortFound, static_cast<int>(found));
  } else {
    reportEMsg(tqz::comm::msg::kNoPort);
  }
  return rc;
}

// Asks the host's server mapper on port 449 for the service's port. The
// reply must be whole: a short one, or one whose port is not a TCP port,
// gives 8407 (a port is never made of bytes that did not arrive).
unsigned int PiCoSockets::askServerMapper(unsigned int& port) {
  // The question uses a connection of its own, dropped by discSocket() below whether or not the
  // exchange succeeded.
  unsigned int rc = connectPort(kMapperPort);
  if (rc == 0) {
    reportIMsg(tqz::comm::msg::kAskingMapper);
    rc = sendNow(reinterpret_cast<const unsigned char*>(parms_.serviceName()), parms_.serviceNameLength());
    if (rc == 0) {
      unsigned char reply[tqz::comm::kMapperReplyLength] = {};
      unsigned long received = 0;
      // TCP may deliver the reply in pieces, so each pass waits again and asks only for the bytes
      // still lacking, until the buffer is full or a step fails.
      while (rc == 0 && received < sizeof reply) {
        unsigned long got = 0;
        rc = boundWait(true);
        if (rc == 0) rc = receiveNow(reply + received, &got, sizeof reply - received);
        if (rc == 0) received += got;
      }
      // A close after some bytes means a cut-off reply. A close before the first byte keeps
      // kPeerClosed and is reported below as a mapper failure.
      if (rc == tqz::rc::kPeerClosed && received > 0) rc = tqz::rc::kBadServerMapperReply;
      if (rc == 0) rc = tqz::comm::parseMapperReply(reply, received, port);
      if (rc == tqz::rc::kBadServerMapperReply)
        trace_ << "TCP:getHostPort bad server mapper reply, bytes=" << received << std::endl;
    }
    discSocket();
  }
  // Timeouts and bad replies skip this message and keep their own codes; getHostPort() still
  // reports that no port was found.
  if (rc != 0 && rc != tqz::rc::kSendRecvTimeout && rc != tqz::rc::kBadServerMapperReply)
    reportEMsg(tqz::comm::msg::kMapperFailed);
  return rc;
}

unsigned long PiCoSockets::ipAddrtoul(const char* text) {
  markStarted();
  return static_cast<unsigned long>(inet_addr(text != nullptr ? text : ""));
}

unsigned long PiCoSockets::ultoipAddr(unsigned long address, char* buffer) {
  markStarted();
  if (buffer == nullptr) return 0;
  in_addr in{};
  in.s_addr = static_cast<in_addr_t>(address);
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &in, text, sizeof text) == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, text, std::strlen(text) + 1);
  return static_cast<unsigned long>(std::strlen(text));
}

// On a little-endian machine 449, which is 0x01C1, becomes 0xC101; on a big-endian one these four
// return their argument unchanged.
std::uint16_t PiCoSockets::_htons(std::uint16_t value) { return htons(value); }
std::uint16_t PiCoSockets::_ntohs(std::uint16_t value) { return ntohs(value); }
std::uint32_t PiCoSockets::_htonl(std::uint32_t value) { return htonl(value); }
std::uint32_t PiCoSockets::_ntohl(std::uint32_t value) { return ntohl(value); }
