#pragma once
// The TCP connection object: finds the host's address and the service's port,
// connects with a time-out over every address the lookup gave, sets the
// socket options from the connection's performance settings, buffers small
// sends in a send cache, reads with a lower and an upper bound, closes in a
// graceful or a forced way, and reports each step as a numbered message to
// the trace, the history log and the system's status callback. It can also
// listen on local addresses and accept connections.
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/os/recursive_lock.hpp"
#include "base/service/PiSvMessage.hpp"
#include "comm/PiCoIPAddr.hpp"
#include "platform/export.hpp"

class PiCoParms;
class PiSvTrcData;

class TQZ_EXPORT PiCoSockets {
 public:
  static constexpr unsigned int kMapperPort = 449;
  static constexpr std::size_t kMaxListenSockets = 64;
  static constexpr unsigned int kNotStarted = 0xBABEFACEu;

  // A server connection passes -1, an empty address and 0; a listener's
  // caller may build a client around an accepted descriptor.
  PiCoSockets(PiSvTrcData& trace, const PiCoParms& parms, int socket = -1, PiCoIPAddr address = PiCoIPAddr(),
              unsigned int port = 0);
  PiCoSockets(const PiCoSockets&) = delete;
  PiCoSockets& operator=(const PiCoSockets&) = delete;
  virtual ~PiCoSockets();

  virtual unsigned int connect();
  virtual unsigned int send(const unsigned char* data, unsigned long length);
  virtual unsigned int alive();
  // Whether the host has closed the connection or it has failed, as the
  // system already knows it: a look at what waits to be read, nothing sent.
  bool peerClosed();
  // 0 graceful (the send cache is written first), anything else forced.
  virtual unsigned int disconnect(int discType);
  // One read of at most `maximum` bytes; the count goes to *length.
  virtual unsigned int receiveNow(unsigned char* buffer, unsigned long* length, unsigned long maximum);
  // What has arrived already, without waiting: kWsaWouldBlock when nothing
  // has (nothing reported, the socket untouched), else as receiveNow. A
  // connection that cannot tell returns kWsaWouldBlock and lets the caller
  // wait through receiveNow.
  virtual unsigned int receiveReady(unsigned char* buffer, unsigned long* length, unsigned long maximum);

  // ---- the connect road
  unsigned int connectPort(unsigned int port);
  unsigned int connectionAttempt(unsigned int port);
  unsigned int nonBlockingConnect();
  unsigned int getSocket();
  unsigned int setSocketOptions();
  unsigned int setTCPSocketOptions();
  void logSocketOptions();
  void setupCaches();

  // ---- output and input
  unsigned int sendNow(const unsigned char* data, unsigned long length);
  unsigned int flush();
  // *length on entry: the least number of bytes wanted; on return: the bytes
  // received (at least that many, never more than maximum).
  unsigned int receive(unsigned char* buffer, unsigned long* length, unsigned long maximum);
  unsigned int discSocket();

  // The numeric local address of `socket` (-1: this object's own) and its
  // port; "???IP???" and 0 when it cannot be read. Always 0.
  unsigned int getLocalName(char* buffer, unsigned long size, unsigned int* port, int socket = -1);
  unsigned int checkWinsock();

  // ---- host address and port (socket_lookup.cpp)
  unsigned int getHostIpAddress(char* buffer, unsigned long size, PiCoIPAddrList* list);
  unsigned int getHostPort();
  unsigned int getHostByName(const char* name, char* buffer, unsigned long size, PiCoIPAddrList* list);
  unsigned int getHostByAddr(const char* name, char* buffer, unsigned long size);
  unsigned int getHostName(char* buffer, unsigned long size);
  static unsigned long ipAddrtoul(const char* text);
  static unsigned long ultoipAddr(unsigned long address, char* buffer);
  static std::uint16_t _htons(std::uint16_t value);
  static std::uint16_t _ntohs(std::uint16_t value);
  static std::uint32_t _htonl(std::uint32_t value);
  static std::uint32_t _ntohl(std::uint32_t value);

  // ---- listening (socket_listen.cpp)
  unsigned int listen(unsigned int& port, int loopbackOnly);
  unsigned int accept(int& socket, PiCoIPAddr& peer, unsigned int& unused, unsigned long timeout);

  // ---- messages (socket_messages.cpp)
  unsigned int reportIMsg(unsigned int id, ...);
  unsigned int reportHMsg(unsigned int id, ...);
  unsigned int reportWMsg(unsigned int id, ...);
  unsigned int reportEMsg(unsigned int id, ...);
  unsigned int reportIMsg2(unsigned int id, unsigned int textId);
  unsigned int reportSMsg(const wchar_t* call, const wchar_t* detail, unsigned int code);
  unsigned int reportMsg(unsigned int id, PiSvMessage::MessageClass messageClass, int toHistory, va_list inserts);

  // ---- state
  int socketDescriptor() const { return socket_; }
  const PiCoIPAddr& address() const { return address_; }
  unsigned int port() const { return port_; }
  const PiCoParms& parms() const { return parms_; }
  PiSvTrcData& trace() const { return trace_; }
  unsigned int progressStep() const { return progressStep_; }
  unsigned int listenCount() const { return listenCount_; }
  int listenSocket(std::size_t index) const { return index < listenCount_ ? listenSockets_[index] : -1; }
  bool sendCacheOn() const { return sendCacheOn_ != 0; }
  // While on, communication dumps show the length of each buffer only: the
  // bytes of sign-on streams carry substitutes, tokens and protected
  // passwords.
  void maskDumps(bool on) { maskDumps_.store(on); }
  bool dumpsMasked() const { return maskDumps_.load(); }
  unsigned long cachedSends() const { return cachedSends_; }
  unsigned long cachedBytes() const;

  // The socket layer's start-up result (0 once started) and description.
  static std::atomic<std::uint32_t> wsaStartupRC_;
  static char* wsaData_;
  static unsigned int processStartup();
  static unsigned int processCleanup();
  static void markStarted();

 protected:
  // Appends to the cache; the caller holds cacheMutex_ and checked the room.
  void appendToCache(const unsigned char* data, unsigned long length);
  // The current port lookup's reply: "+" and a big-endian port.
  unsigned int askServerMapper(unsigned int& port);
  unsigned int waitForConnect();
  // Sets the socket's receive (or send) time-out to what the calling
  // thread's wait bound leaves for the next wait; kSendRecvTimeout, the
  // socket closed, when nothing is left.
  unsigned int boundWait(bool receiving);
  const wchar_t* serviceLabel(std::wstring& room);

  PiCoIPAddr address_;
  unsigned int port_ = 0;
  std::uint32_t sendCacheOn_ = 0;
  unsigned long cachedSends_ = 0;
  std::unique_ptr<unsigned char[]> cacheBuffer_;
  unsigned long cacheSize_ = 0;       // bytes of cacheBuffer_
  unsigned long cacheThreshold_ = 0;  // pending bytes that make a send go out
  unsigned char* cacheWrite_ = nullptr;
  std::uint32_t reportToCallback_ = 1;
  PiCoRecursiveLock cacheMutex_;
  int socket_ = -1;
  int listenSockets_[kMaxListenSockets] = {};
  unsigned int listenCount_ = 0;
  unsigned long sendMaxSize_ = 0;
  // The time-outs the socket has now (ms, 0 none; all ones: not known).
  std::uint64_t appliedRecvMs_ = ~0ull;
  std::uint64_t appliedSendMs_ = ~0ull;
  unsigned int progressStep_ = 0;
  std::atomic<bool> maskDumps_{false};
  const PiCoParms& parms_;
  PiSvTrcData& trace_;
};
