// The connect road of the socket layer: one try per address the lookup gave,
// up to ten fresh sockets while the local address is in use, a non-blocking
// connect that waits with poll (so any descriptor number works), and the
// socket options of the connection's performance settings.
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "base/trace/PiSvTrcData.hpp"
#include "comm/PiCoParms.hpp"
#include "comm/PiCoSockets.hpp"
#include "comm/PiCoSystemConfig.hpp"
#include "comm/socket_internal.hpp"
#include "comm/socket_messages.hpp"
#include "comm/socket_system.hpp"
#include "comm/wait_bound.hpp"
#include "platform/return_codes.hpp"

using tqz::comm::lastSocketError;
using tqz::comm::socketSystem;
using tqz::comm::wide;

// Opens a client connection and prepares its socket for sending and receiving. connect gets the
// host's addresses and port, then hands each address to connectPort, which repeats
// connectionAttempt while the local address is in use. An attempt creates the socket, sets its
// options and connects without blocking. These steps share socket_, where -1 means no socket, and
// address_, which holds the address being tried. The send cache is set up only once a connection
// stands; boundWait later adjusts the time-outs for the send and receive code.
std::atomic<std::uint32_t> PiCoSockets::wsaStartupRC_{PiCoSockets::kNotStarted};
char* PiCoSockets::wsaData_ = nullptr;

void PiCoSockets::markStarted() {
  std::uint32_t expected = kNotStarted;
  // Only kNotStarted is replaced, so a result already stored stays, even when several threads
  // construct sockets at once.
  wsaStartupRC_.compare_exchange_strong(expected, 0);
}

unsigned int PiCoSockets::processStartup() {
  wsaStartupRC_.store(0);
  return 0;
}

unsigned int PiCoSockets::processCleanup() { return 0; }

namespace tqz::comm {

void copyText(char* buffer, unsigned long size, const char* text) {
  if (buffer == nullptr || size == 0) return;
  std::strncpy(buffer, text != nullptr ? text : "", size);
  // strncpy writes no NUL when the text fills the buffer: with size 4, "drda" takes all four bytes
  // and this line cuts it to "drd".
  buffer[size - 1] = '\0';
}

}  // namespace tqz::comm

PiCoSockets::PiCoSockets(PiSvTrcData& trace, const PiCoParms& parms, int socket, PiCoIPAddr address,
                         unsigned int port)
    : address_(address), port_(port), socket_(socket), parms_(parms), trace_(trace) {
  markStarted();
  // A record without a limit (0) would never move a byte: take it as none.
  sendMaxSize_ = parms.perf().sendMaxSize != 0 ? parms.perf().sendMaxSize : PiCoPerfSettings::kNoSendLimit;
}

// Type 0 flushes cached sends before closing. After an earlier disconnect, socket_ is -1 and the
// cache is gone, so nothing is sent or closed twice.
PiCoSockets::~PiCoSockets() { PiCoSockets::disconnect(0); }

unsigned int PiCoSockets::checkWinsock() {
  PiNlWString description = wide(wsaData_);
  // The result of the report is the result of the check: a value other than 0 makes connect give
  // up before any address lookup.
  return reportIMsg(tqz::comm::msg::kSocketLayer, description.c_str());
}

unsigned int PiCoSockets::connect() {
  reportToCallback_ = 1;
  parms_.dump(trace_);
  PiNlWString name = wide(parms_.serviceName());
  reportIMsg(tqz::comm::msg::kConnectBegins, name.c_str());

  // Clearing the port makes the loop below look it up again, even when this object was connected
  // before.
  port_ = 0;
  unsigned int rc = checkWinsock();
  if (rc != 0) return rc;

  ++progressStep_;
  PiCoIPAddrList list;
  rc = getHostIpAddress(nullptr, 0, &list);
  if (rc != 0) return rc;

  ++progressStep_;
  const SYSTEMPARMS& system = parms_.systemParms();
  for (;;) {
    rc = 0;
    // A port once found serves the remaining addresses too; while it is still 0, the lookup is
    // repeated for the next address.
    if (port_ == 0) {
      ++progressStep_;
      rc = getHostPort();
    }
    if (rc == 0) {
      rc = connectPort(port_);
      if (rc == 0) break;
    }
    // The cached address may be stale: the next connect resolves again.
    if (system.configuration != nullptr && system.ipAddressLookupMode != 4)
      system.configuration->saveIPAddrW(L"", parms_.systemNameW(), nullptr, nullptr);
    // When the addresses run out, the caller gets the error of the last one tried; earlier errors
    // are not kept.
    if (!list.getNextIPAddr(&address_)) return rc;
  }

  ++progressStep_;
  setupCaches();
  return 0;
}

unsigned int PiCoSockets::connectPort(unsigned int port) {
  constexpr int kMaxAttempts = 10;
  std::vector<int> kept;
  unsigned int rc = connectionAttempt(port);
  // The count starts at 1 because the first attempt is already made, so there are ten in all. Any
  // error other than address-in-use ends the loop at once.
  for (int attempts = 1; rc == tqz::rc::kWsaAddressInUse && attempts < kMaxAttempts; ++attempts) {
    // Holding the socket makes the system pick another local port next time.
    if (socket_ != -1) kept.push_back(socket_);
    // The old descriptor now belongs to kept. If the next attempt fails to create a socket,
    // discSocket must not find the old one here and close it a second time.
    socket_ = -1;
    rc = connectionAttempt(port);
  }
  // The held sockets are closed only after the last attempt, whether it succeeded or not; closing
  // them earlier would free their local ports for the next try.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) socketSystem().close(*it);
  if (rc != 0) discSocket();
  return rc;
}

// On failure the socket may stay open in socket_; connectPort decides whether to hold it for
// another try or close it.
unsigned int PiCoSockets::connectionAttempt(unsigned int port) {
  unsigned int rc = getSocket();
  if (rc != 0) return rc;
  address_.setPort(port);

  PiNlWString remote = wide(address_.getAddrStr());
  // A report that returns a value other than 0 stops the attempt before the connect is started.
  rc = reportIMsg(tqz::comm::msg::kConnecting, remote.c_str());
  if (rc != 0) return rc;
  rc = reportIMsg(tqz::comm::msg::kConnectWait);
  if (rc != 0) return rc;

  rc = nonBlockingConnect();
  // connectPort compares the value returned here with kWsaAddressInUse, so it decides whether a
  // fresh socket is tried.
  if (rc != 0) return reportSMsg(L"connect()", L"", rc);

  char local[1026];
  unsigned int localPort = 0;
  getLocalName(local, sizeof local, &localPort);
  PiNlWString localText = wide(local);
  reportHMsg(tqz::comm::msg::kLocalAddress, localText.c_str(), static_cast<int>(localPort));
  PiNlWString label = wide(port == kMapperPort ? "velk-svrmap" : parms_.serviceName());
  reportHMsg(tqz::comm::msg::kConnected, label.c_str(), remote.c_str(), static_cast<int>(port));
  return 0;
}

unsigned int PiCoSockets::getSocket() {
  int family = address_.empty() ? 0 : address_.getFamily();
  int fd = socketSystem().socket(family, SOCK_STREAM, IPPROTO_TCP);
  if (fd < 0) {
    unsigned int rc = lastSocketError();
    return reportSMsg(L"socket()", L"", rc);
  }
  // Stored before the options are set, so that when one fails connectPort can still find the
  // descriptor and close it.
  socket_ = fd;
  trace_ << "s=" << fd << std::endl;
  unsigned int rc = setSocketOptions();
  if (rc != 0) return rc;
  if (trace_.isActive()) logSocketOptions();
  return 0;
}

unsigned int PiCoSockets::nonBlockingConnect() {
  tqz::comm::SocketSystem& sys = socketSystem();
  if (sys.setNonBlocking(socket_, true) != 0) return lastSocketError();
  const sockaddr* remote = address_.getAddr();
  socklen_t length = remote != nullptr ? static_cast<socklen_t>(address_.getAddrLen()) : 0;
  unsigned int rc = sys.connect(socket_, remote, length) == 0 ? 0 : lastSocketError();
  // In progress is the normal answer of a non-blocking connect; other errors are final and need no
  // wait.
  if (rc == tqz::rc::kWsaInProgress) rc = waitForConnect();
  // Later waits rely on a blocking socket with time-outs: left non-blocking, receiveNow would
  // report a time-out as soon as no data was there. The connect's error is already in rc, so this
  // call cannot overwrite it.
  sys.setNonBlocking(socket_, false);
  return rc;
}

// Waits with poll for the connect to end. A time-out of 0 sets no limit of
// our own, so the system's connect time-out applies; the calling thread's
// wait bound limits it further.
unsigned int PiCoSockets::waitForConnect() {
  using Clock = std::chrono::steady_clock;
  // The time-out is in seconds and is widened before multiplying: 30 becomes 30000 ms. From
  // limitFor, 0 means no time is left and a negative value means no limit.
  long long limitMs =
      tqz::comm::WaitBound::limitFor(static_cast<std::uint64_t>(parms_.systemParms().timeout) * 1000);
  if (limitMs == 0) return tqz::rc::kConnectTimeout;
  // From here on 0 stands for no limit, so the check for an expired bound has to come first.
  if (limitMs < 0) limitMs = 0;
  const Clock::time_point start = Clock::now();
  tqz::comm::SocketSystem& sys = socketSystem();
  for (;;) {
    int waitMs = -1;
    if (limitMs != 0) {
      // The remaining time is worked out afresh on each round, so signals cannot stretch the wait:
      // with a limit of 30000 ms and an interruption after 12000, the next poll gets 18000.
      long long elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      if (elapsed >= limitMs) return tqz::rc::kConnectTimeout;
      waitMs = static_cast<int>(limitMs - elapsed);
    }
    pollfd entry{socket_, POLLOUT, 0};
    int ready = sys.poll(&entry, 1, waitMs);
    if (ready > 0) {
      // Poll only tells that the connect has ended, not how; SO_ERROR holds the outcome, 0 for
      // success.
      int error = 0;
      socklen_t size = sizeof error;
      if (sys.getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return lastSocketError();
      return error == 0 ? 0 : static_cast<unsigned int>(tqz::winapi::socketErrorFromErrno(error));
    }
    if (ready == 0) return tqz::rc::kConnectTimeout;
    // A signal only interrupts the wait, so the loop polls again.
    if (errno != EINTR) return lastSocketError();
  }
}

namespace {

// 2500 ms becomes 2 s and 500000 µs; the microsecond part stays below one million, as a timeval
// requires.
timeval splitMilliseconds(std::uint32_t ms) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  return tv;
}

}  // namespace

// Runs before the connect, so that a receive buffer size can still count in the window scaling
// agreed in the TCP handshake. A system-default size or a time-out of 0 leaves the new socket's
// own setting alone.
unsigned int PiCoSockets::setSocketOptions() {
  tqz::comm::SocketSystem& sys = socketSystem();
  const PiCoPerfSettings& perf = parms_.perf();
  auto set = [&](int level, int option, const void* value, socklen_t size, const wchar_t* label) -> unsigned int {
    if (sys.setsockopt(socket_, level, option, value, size) == 0) return 0;
    unsigned int rc = lastSocketError();
    return reportSMsg(L"setsocketopt()", label, rc);
  };
  unsigned int rc = 0;
  // A close may wait up to 60 seconds for queued data; disconnect switches this off again before
  // it closes.
  linger lingerOn{1, 60};
  if ((rc = set(SOL_SOCKET, SO_LINGER, &lingerOn, sizeof lingerOn, L"SO_LINGER")) != 0) return rc;
  if (perf.keepAlivesEnabled()) {
    int on = 1;
    if ((rc = set(SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on, L"SO_KEEPALIVE")) != 0) return rc;
  }
  if (perf.wsSendBufferSize != PiCoPerfSettings::kSystemDefault) {
    int size = static_cast<int>(perf.wsSendBufferSize);
    if ((rc = set(SOL_SOCKET, SO_SNDBUF, &size, sizeof size, L"SO_SNDBUF")) != 0) return rc;
  }
  if (perf.wsRecvBufferSize != PiCoPerfSettings::kSystemDefault) {
    int size = static_cast<int>(perf.wsRecvBufferSize);
    if ((rc = set(SOL_SOCKET, SO_RCVBUF, &size, sizeof size, L"SO_RCVBUF")) != 0) return rc;
  }
  if (perf.sendTimeout != 0) {
    timeval tv = splitMilliseconds(perf.sendTimeout);
    if ((rc = set(SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv, L"SO_SNDTIMEO")) != 0) return rc;
  }
  if (perf.recvTimeout != 0) {
    timeval tv = splitMilliseconds(perf.recvTimeout);
    if ((rc = set(SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv, L"SO_RVCTIMEO")) != 0) return rc;
  }
  // Records what the socket now has, so boundWait can skip needless system calls. A 0 is right for
  // a skipped option too, since a new socket has no time-out.
  appliedSendMs_ = perf.sendTimeout;
  appliedRecvMs_ = perf.recvTimeout;
  return setTCPSocketOptions();
}

unsigned int PiCoSockets::setTCPSocketOptions() {
  // With Nagle's algorithm wanted, the system default already fits; otherwise TCP_NODELAY lets
  // small sends leave without waiting for earlier data to be acknowledged.
  if (parms_.perf().nagleEnabled()) return 0;
  int on = 1;
  if (socketSystem().setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0) return 0;
  unsigned int rc = lastSocketError();
  return reportSMsg(L"setsocketopt()", L"TCP_NODELAY", rc);
}

// Called before a send or receive that has to wait. With no time left it reports the time-out and
// disconnects, so the caller must not use the socket after an error.
unsigned int PiCoSockets::boundWait(bool receiving) {
  const std::uint64_t own = receiving ? parms_.perf().recvTimeout : parms_.perf().sendTimeout;
  const long long limit = tqz::comm::WaitBound::limitFor(own);
  if (limit == 0) {
    reportSMsg(receiving ? L"recv()" : L"send()", L"", tqz::rc::kSendRecvTimeout);
    disconnect(1);
    return tqz::rc::kSendRecvTimeout;
  }
  const std::uint64_t want = limit < 0 ? 0 : static_cast<std::uint64_t>(limit);
  std::uint64_t& applied = receiving ? appliedRecvMs_ : appliedSendMs_;
  // If 5000 ms is applied and the limit is now 1200, the option is set to 1 s and 200000 µs; a
  // later limit of 5000 differs from 1200 and sets it back.
  if (want == applied || socket_ == -1) return 0;
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(want / 1000);
  tv.tv_usec = static_cast<suseconds_t>((want % 1000) * 1000);
  // A failure is not returned: applied keeps its old value, so the next wait tries to set the
  // option again.
  if (socketSystem().setsockopt(socket_, SOL_SOCKET, receiving ? SO_RCVTIMEO : SO_SNDTIMEO, &tv, sizeof tv) == 0)
    applied = want;
  return 0;
}

void PiCoSockets::logSocketOptions() {
  if (!trace_.isActive()) return;
  tqz::comm::SocketSystem& sys = socketSystem();
  trace_ << "TCP:opts" << std::endl;
  auto intOption = [&](int level, int option, const char* name) {
    // Starts at 0, so a failed query logs 0 and its rc tells that the value does not count.
    int value = 0;
    socklen_t size = sizeof value;
    int rc = sys.getsockopt(socket_, level, option, &value, &size);
    trace_ << name << value << " rc=" << rc << std::endl;
  };
  auto timeOption = [&](int option, const char* name) {
    timeval tv{};
    socklen_t size = sizeof tv;
    int rc = sys.getsockopt(socket_, SOL_SOCKET, option, &tv, &size);
    long long ms = static_cast<long long>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
    trace_ << name << ms << " rc=" << rc << std::endl;
  };
  intOption(IPPROTO_TCP, TCP_NODELAY, "TCP_NODELAY:");
  linger value{};
  socklen_t size = sizeof value;
  int rc = sys.getsockopt(socket_, SOL_SOCKET, SO_LINGER, &value, &size);
  trace_ << "SO_LINGER:" << value.l_onoff << " timeout=" << value.l_linger << " seconds rc=" << rc << std::endl;
  // Linux reports twice the buffer size that was set, so the logged figure can differ from the
  // settings.
  intOption(SOL_SOCKET, SO_SNDBUF, "SO_SNDBUF:");
  intOption(SOL_SOCKET, SO_RCVBUF, "SO_RCVBUF:");
  intOption(SOL_SOCKET, SO_KEEPALIVE, "SO_KEEPALIVE:");
  timeOption(SO_SNDTIMEO, "SO_SNDTIMEO:");
  timeOption(SO_RCVTIMEO, "SO_RCVTIMEO:");
}

void PiCoSockets::setupCaches() {
  const PiCoPerfSettings& perf = parms_.perf();
  if (perf.sendCacheSize == 0) return;
  // send, flush and disconnect take the same lock, so none of them sees a half-prepared cache.
  std::lock_guard<PiCoRecursiveLock> hold(cacheMutex_);
  cacheBuffer_.reset(new (std::nothrow) unsigned char[perf.sendCacheSize]);
  if (!cacheBuffer_) return;  // no room: sends go out directly
  cacheSize_ = perf.sendCacheSize;
  // A threshold above the cache size (a hand-made override) would let sends
  // be appended past the cache's end; the cache's own size bounds it.
  cacheThreshold_ = perf.sendThreshHold < cacheSize_ ? perf.sendThreshHold : cacheSize_;
  cacheWrite_ = cacheBuffer_.get();
  cachedSends_ = 0;
  sendCacheOn_ = 1;
}

unsigned int PiCoSockets::getLocalName(char* buffer, unsigned long size, unsigned int* port, int socket) {
  PiCoIPAddr local;
  if (local.setAddr(socket == -1 ? socket_ : socket) != 0) {
    tqz::comm::copyText(buffer, size, "???IP???");
    if (port != nullptr) *port = 0;
    return 0;
  }
  tqz::comm::copyText(buffer, size, local.getAddrStr());
  if (port != nullptr) *port = local.getPort();
  return 0;
}
