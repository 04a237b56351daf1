// Socket addresses and their texts, through the system resolver only.
#include "comm/PiCoIPAddr.hpp"

#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/trace/PiSvTrcData.hpp"
#include "base/util/winapi.hpp"
#include "comm/PiCoSockets.hpp"
#include "comm/socket_system.hpp"
#include "platform/return_codes.hpp"

namespace tqz::comm {

// Holds one socket address as raw bytes plus a length, and makes its texts through the system
// resolver when they are first asked for. Each setter first empties the object and ends in the
// byte-copying setAddr, so a length of 0 means empty and the getters test it before they read the
// bytes. An empty text buffer means "not made yet", which is why code that changes the address has
// to clear the cached texts. The list class owns a resolver result chain and copies its entries
// out one by one. Resolver failures are turned into Windows socket numbers, so callers handle a
// single numbering.
unsigned int resolverCode(int result) {
  switch (result) {
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
    case EAI_FAMILY: return 10047;
    case EAI_AGAIN: return 11002;
    case EAI_BADFLAGS:
    case EAI_OVERFLOW: return 10022;
    case EAI_FAIL: return 11003;
    case EAI_MEMORY: return tqz::rc::kNotEnoughMemory;
#ifdef EAI_NODATA
    case EAI_NODATA: return 11004;
#endif
    case EAI_NONAME: return 11001;
    case EAI_SERVICE: return 10109;
    case EAI_SOCKTYPE: return 10044;
    // EAI_SYSTEM lands here, and its real cause is in errno, so nothing that could change errno
    // may run between the failing resolver call and this function.
    default: return static_cast<unsigned int>(tqz::winapi::socketErrorFromErrno(errno));
  }
}

// The variable's presence decides, not its value: setting it to 0 still selects IPv4. It is read
// anew on each call.
bool ipv4Only() { return std::getenv("TQZ_IPC_NOIPV6SOCK") != nullptr; }

}  // namespace tqz::comm

namespace {

void traceLine(const char* text) { dTraceCO << text << std::endl; }

}  // namespace

PiCoIPAddr::PiCoIPAddr() { PiCoSockets::markStarted(); }

// The address bytes stay in place; the zero length is what makes them count as absent.
void PiCoIPAddr::clear() {
  addrLen_ = 0;
  addrStr_[0] = '\0';
  portStr_[0] = '\0';
  hostStr_[0] = '\0';
}

unsigned int PiCoIPAddr::setAddr(const void* bytes, unsigned long length) {
  clear();
  if (bytes == nullptr || length < 1 || length > kMaxAddrLen) {
    traceLine("TCP:IPAddr:set empty addr");
    return tqz::rc::kInvalidParameter;
  }
  // Wipes the whole storage, so a 16-byte IPv4 address stored after a longer IPv6 one leaves no
  // old bytes behind. The source must therefore not point into this object.
  std::memset(sockAddr_, 0, sizeof sockAddr_);
  std::memcpy(sockAddr_, bytes, length);
  addrLen_ = length;
  return 0;
}

unsigned int PiCoIPAddr::setAddr(const char* text) {
  clear();
  if (text == nullptr || text[0] == '\0') {
    traceLine("TCP:IPAddr:set empty str");
    return tqz::rc::kInvalidParameter;
  }
  addrinfo hints{};
  // Makes the resolver refuse host names instead of looking them up, so this call does not wait
  // for a name server.
  hints.ai_flags = AI_NUMERICHOST;
  // With AF_INET an IPv6 text such as ::1 is rejected by the resolver and the object stays empty.
  hints.ai_family = tqz::comm::ipv4Only() ? AF_INET : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* results = nullptr;
  tqz::comm::SocketSystem& sys = tqz::comm::socketSystem();
  int result = sys.getaddrinfo(text, nullptr, &hints, &results);
  if (result != 0) {
    unsigned int rc = tqz::comm::resolverCode(result);
    dTraceCO << "TCP:IPAddr:set getaddrinfo rc=" << rc << " a=" << text << " is not a valid numeric address"
             << std::endl;
    return rc;
  }
  // The two-argument overload copies the bytes, so the result list can be freed right after it.
  unsigned int rc = results != nullptr ? setAddr(results->ai_addr, results->ai_addrlen) : tqz::rc::kInvalidParameter;
  sys.freeaddrinfo(results);
  return rc;
}

unsigned int PiCoIPAddr::setAddr(int socket) {
  clear();
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (tqz::comm::socketSystem().getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    // Read before the trace output, which could overwrite the error of the failed call.
    unsigned int rc = static_cast<unsigned int>(tqz::winapi::WSAGetLastError());
    dTraceCO << "TCP:IPAddr:set getsockname rc=" << rc << " s=" << socket << std::endl;
    return rc;
  }
  // getsockname has replaced length with the size of the actual address, so the unused rest of the
  // storage is not stored.
  return setAddr(&local, length);
}

// Port 8080 is 0x1F90 and is stored as 0x1F, 0x90. Bits above the low 16 are dropped, so 65536
// becomes 0. On an empty object the bytes have no effect: getPort still answers 0, and the next
// setAddr wipes them.
void PiCoIPAddr::setPort(unsigned int port) {
  // Both families keep the big-endian port at the same place.
  sockAddr_[offsetof(sockaddr_in, sin_port)] = static_cast<unsigned char>((port >> 8) & 0xFF);
  sockAddr_[offsetof(sockaddr_in, sin_port) + 1] = static_cast<unsigned char>(port & 0xFF);
}

std::uint8_t PiCoIPAddr::getFamily() const {
  if (addrLen_ == 0) {
    traceLine("TCP:IPAddr:getFamily empty");
    // 0 is neither AF_INET nor AF_INET6, so isIPv4 and isIPv6 are both false for an empty object.
    return 0;
  }
  sa_family_t family;
  std::memcpy(&family, sockAddr_, sizeof family);
  return static_cast<std::uint8_t>(family);
}

const sockaddr* PiCoIPAddr::getAddr() const {
  if (addrLen_ == 0) {
    traceLine("TCP:IPAddr:getAddr empty");
    return nullptr;
  }
  return reinterpret_cast<const sockaddr*>(sockAddr_);
}

unsigned int PiCoIPAddr::getPort() const {
  if (addrLen_ == 0) {
    traceLine("TCP:IPAddr:getPort empty");
    return 0;
  }
  constexpr std::size_t at = offsetof(sockaddr_in, sin_port);
  // Rebuilds the host-order number from the two bytes, whatever the machine's byte order: 0x1F and
  // 0x90 give 8080.
  return (static_cast<unsigned int>(sockAddr_[at]) << 8) | sockAddr_[at + 1];
}

// The text lives in this object, so a later setAddr changes what the returned pointer shows.
const char* PiCoIPAddr::getAddrStr() {
  if (addrLen_ == 0) {
    traceLine("TCP:IPAddr:getAddrStr empty");
    return "*";
  }
  if (addrStr_[0] == '\0') {
    int result = tqz::comm::socketSystem().getnameinfo(reinterpret_cast<const sockaddr*>(sockAddr_),
                                                        static_cast<socklen_t>(addrLen_), addrStr_, sizeof addrStr_,
                                                        nullptr, 0, NI_NUMERICHOST);
    if (result != 0) {
      // A failure is not cached: the buffer is emptied again, and the next call asks the resolver
      // once more.
      addrStr_[0] = '\0';
      dTraceCO << "TCP:IPAddr:getAddrStr getnameinfo rc=" << tqz::comm::resolverCode(result) << " len=" << addrLen_
               << std::endl;
      return "**";
    }
  }
  return addrStr_;
}

// Unlike getAddrStr it passes no flags, so the resolver may query a name server and the first call
// can block. When no name is known, the resolver normally supplies the numeric text instead.
const char* PiCoIPAddr::getHostStr() {
  if (addrLen_ == 0) {
    traceLine("TCP:IPAddr:getHostStr empty");
    return "*";
  }
  if (hostStr_[0] == '\0') {
    int result = tqz::comm::socketSystem().getnameinfo(reinterpret_cast<const sockaddr*>(sockAddr_),
                                                        static_cast<socklen_t>(addrLen_), hostStr_, sizeof hostStr_,
                                                        nullptr, 0, 0);
    if (result != 0) {
      hostStr_[0] = '\0';
      dTraceCO << "TCP:IPAddr:getHostStr getnameinfo rc=" << tqz::comm::resolverCode(result) << " len=" << addrLen_
               << std::endl;
      return "**";
    }
  }
  return hostStr_;
}

const char* PiCoIPAddr::getPortStr() {
  if (addrLen_ == 0) {
    traceLine("TCP:IPAddr:getPort empty");
    return "*";
  }
  if (portStr_[0] == '\0') {
    unsigned int port = getPort();
    if (port == 0) {
      traceLine("TCP:IPAddr:getPortStr 0");
      return "*";
    }
    std::snprintf(portStr_, sizeof portStr_, "%d", static_cast<int>(port));
  }
  return portStr_;
}

// An IPv4 or empty object is left unchanged. The address and host texts are dropped because they
// describe the replaced address; the port text stays, as the port does not change.
PiCoIPAddr& PiCoIPAddr::enableIpv6toReceiveIpv4() {
  if (getFamily() == AF_INET6) {
    std::memcpy(sockAddr_ + offsetof(sockaddr_in6, sin6_addr), &in6addr_any, sizeof in6addr_any);
    addrStr_[0] = '\0';
    hostStr_[0] = '\0';
  }
  return *this;
}

bool PiCoIPAddr::isIPv6() const { return getFamily() == AF_INET6; }
bool PiCoIPAddr::isIPv4() const { return getFamily() == AF_INET; }

void PiCoIPAddr::dump(PiSvTrcData& trace) {
  if (!trace.isActive()) return;
  PiSvTrcData::ScopedRecord r(trace);
  if (addrLen_ == 0) {
    r << "IPAddr: empty" << std::endl;
    return;
  }
  // Two hex digits for each of at most 127 bytes plus the terminator, 255 characters in all.
  char hex[2 * kMaxAddrLen + 1];
  tqz::winapi::HtoA(sockAddr_, hex, static_cast<unsigned long>(addrLen_));
  r << "IPAddr:len=" << addrLen_ << " family=" << static_cast<unsigned int>(getFamily())
    << " addrStr=" << getAddrStr() << " port=" << getPort() << " bin=" << hex << std::endl;
}

// ---- the resolver's list

void PiCoIPAddrList::cleanup() {
  // freeaddrinfo frees the whole chain, so it needs the head and not the current position.
  // Clearing both pointers allows a repeated cleanup.
  if (head_ != nullptr) tqz::comm::socketSystem().freeaddrinfo(head_);
  head_ = nullptr;
  next_ = nullptr;
}

namespace {

// An entry whose address is missing or has an unacceptable length leaves the target empty and is
// not reported, so callers can test empty().
void storeEntry(const addrinfo* entry, PiCoIPAddr* out) {
  if (out == nullptr) return;
  if (entry->ai_addr == nullptr) {
    out->setAddr(static_cast<const void*>(nullptr), 0);
    return;
  }
  out->setAddr(entry->ai_addr, entry->ai_addrlen);
}

}  // namespace

// The previous list is freed even when the new one is null. With entries A, B, C and a target for
// the first, A is stored here and getNextIPAddr then gives B, C and false.
bool PiCoIPAddrList::setList(void* results, PiCoIPAddr* first) {
  cleanup();
  if (results == nullptr) {
    traceLine("TCP:IPAddrList:set empty");
    return false;
  }
  head_ = static_cast<addrinfo*>(results);
  next_ = head_;
  if (first != nullptr) {
    storeEntry(next_, first);
    next_ = next_->ai_next;
  }
  return true;
}

// A null target skips one entry. True means that an entry was consumed, not that its address could
// be stored.
bool PiCoIPAddrList::getNextIPAddr(PiCoIPAddr* out) {
  if (next_ == nullptr) return false;
  storeEntry(next_, out);
  next_ = next_->ai_next;
  return true;
}

void PiCoIPAddrList::dump(PiSvTrcData& trace) {
  // Walks from the head with its own pointer, so dumping does not disturb getNextIPAddr.
  for (const addrinfo* entry = head_; entry != nullptr; entry = entry->ai_next) {
    PiCoIPAddr address;
    storeEntry(entry, &address);
    address.dump(trace);
  }
}
