#pragma once
// One IPv4 or IPv6 socket address with its numeric text, port text and host
// name, each computed on first request and kept; and the list of addresses a
// resolver lookup returned, handed out in the resolver's order. Every
// conversion goes through the system resolver; no address text is parsed by
// hand. This platform has no length byte in its socket addresses, so the
// length is kept beside the address.
#include <sys/socket.h>

#include <cstdint>

#include "platform/export.hpp"

class PiSvTrcData;
struct addrinfo;

class TQZ_EXPORT PiCoIPAddr {
 public:
  static constexpr std::size_t kStorageSize = 256;
  static constexpr std::size_t kMaxAddrLen = 127;
  static constexpr std::size_t kTextSize = 47;
  static constexpr std::size_t kHostSize = 255;

  PiCoIPAddr();

  // Empties the object, then stores length bytes (1 to 127) of an address;
  // 87 for anything else, which leaves the object empty.
  unsigned int setAddr(const void* bytes, unsigned long length);
  // Empties the object, then stores the first address the resolver makes of
  // a numeric text (no name lookup); IPv4 only when TQZ_IPC_NOIPV6SOCK is set.
  unsigned int setAddr(const char* text);
  // Empties the object, then stores the local address of the descriptor.
  unsigned int setAddr(int socket);
  // The low 16 bits as the address's port; the cached texts stay.
  void setPort(unsigned int port);

  std::uint8_t getFamily() const;
  std::uint64_t getAddrLen() const { return addrLen_; }
  const sockaddr* getAddr() const;
  unsigned int getPort() const;  // host order
  bool empty() const { return addrLen_ == 0; }

  // "*" for an empty object, "**" when the text cannot be made.
  const char* getAddrStr();
  const char* getHostStr();
  // "*" for an empty object or port 0.
  const char* getPortStr();

  // An IPv6 address becomes the IPv6 any address (family and port kept), so
  // a socket bound to it takes IPv4 and IPv6 peers.
  PiCoIPAddr& enableIpv6toReceiveIpv4();
  bool isIPv6() const;
  bool isIPv4() const;

  void dump(PiSvTrcData& trace);

 private:
  void clear();

  alignas(sockaddr_storage) unsigned char sockAddr_[kStorageSize] = {};
  std::uint64_t addrLen_ = 0;
  char addrStr_[kTextSize] = {};
  char portStr_[kTextSize] = {};
  char hostStr_[kHostSize] = {};
};

class TQZ_EXPORT PiCoIPAddrList {
 public:
  PiCoIPAddrList() = default;
  PiCoIPAddrList(const PiCoIPAddrList&) = delete;
  PiCoIPAddrList& operator=(const PiCoIPAddrList&) = delete;
  ~PiCoIPAddrList() { cleanup(); }

  void cleanup();
  // Takes ownership of a resolver result list; the first entry goes into
  // `first` when given, and the next entry handed out is then the second.
  bool setList(void* results, PiCoIPAddr* first);
  bool getNextIPAddr(PiCoIPAddr* out);
  void dump(PiSvTrcData& trace);

 private:
  addrinfo* head_ = nullptr;
  addrinfo* next_ = nullptr;
};

namespace tqz::comm {

// A resolver result (EAI_...) in the Windows-socket numbering; EAI_SYSTEM
// and unknown results take the mapped errno.
TQZ_EXPORT unsigned int resolverCode(int result);
// Whether TQZ_IPC_NOIPV6SOCK asks for IPv4 sockets only.
TQZ_EXPORT bool ipv4Only();

}  // namespace tqz::comm
