// A server connection's life: construction, connect (with the client seed
// and the start-server exchange), disconnect (with the end template), and
// the plain byte operations on its socket.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/trace/PiSvDTrace.hpp"
#include "comm/PiCoServer.hpp"
#include "comm/PiCoSockets.hpp"
#include "comm/PiCoSocketsSSL.hpp"
#include "comm/socket_system.hpp"
#include "platform/return_codes.hpp"

namespace {

// Counts the users of one connection: the first connect opens the socket, further ones only raise
// connectCount_, and the last or a forced disconnect closes it. The socket object itself outlives
// a disconnect and is used again by the next connect. sendMutex_ keeps connect, disconnect and
// senders apart, while readerMutex_ is held by whoever is reading replies. disconnect therefore
// wakes the reader first and then waits for its turn to end before it closes the socket.
std::atomic<std::uint64_t> g_serverInstances{0};
constexpr std::uint32_t kSignonServerID = 0xE009;

}  // namespace

// The cast has no check at run time, so a PiCoServerWorkQueue may exist only as the base part of a
// PiCoServer.
PiCoServer& PiCoServerWorkQueue::server() { return static_cast<PiCoServer&>(*this); }
// PiCoServer must have its own method for each name forwarded here; otherwise the call would find
// this one again and recurse without end.
unsigned long PiCoServerWorkQueue::enq(PiCoWorkOrderBase& order) { return server().enq(order); }
unsigned long PiCoServerWorkQueue::deqWait(PiCoWorkOrderBase& order) { return server().deqWait(order); }
unsigned long PiCoServerWorkQueue::deqQuery(PiCoWorkOrderBase& order) { return server().deqQuery(order); }
unsigned long PiCoServerWorkQueue::deqAbort(PiCoWorkOrderBase& order) { return server().deqAbort(order); }
std::uint32_t PiCoServerWorkQueue::getCorrelationID() { return server().getCorrelationID(); }
void PiCoServerWorkQueue::requestExclusiveAccess() { server().requestExclusiveAccess(); }
bool PiCoServerWorkQueue::tryExclusiveAccess() { return server().tryExclusiveAccess(); }
bool PiCoServerWorkQueue::requestExclusiveAccessUnless(bool (*stop)(void* context), void* context) {
  return server().requestExclusiveAccessUnless(stop, context);
}
void PiCoServerWorkQueue::wakeExclusiveAccessWaiters() { server().wakeExclusiveAccessWaiters(); }
void PiCoServerWorkQueue::releaseExclusiveAccess() { server().releaseExclusiveAccess(); }
unsigned long PiCoServerWorkQueue::setServerData(void* data, unsigned long size) {
  return server().setServerData(data, size);
}
void* PiCoServerWorkQueue::getServerData(unsigned long* size) { return server().getServerData(size); }
bool PiCoServerWorkQueue::peerClosed() { return server().peerClosed(); }

// A service number out of range becomes 0. parms_ is built from the checked service_, so service_
// must be declared before it in the class. Trace instance numbers start at 1.
PiCoServer::PiCoServer(unsigned long service, const SYSTEMPARMS& systemParms)
    : service_(service < PiCoParms::kServiceCount ? service : 0),
      parms_(service_, systemParms),
      trace_("Comm-Base", ++g_serverInstances) {}

PiCoServer::~PiCoServer() {
  // The disconnect is forced because a plain one would only lower the count by one: with three
  // users left, the socket would stay open.
  if (connectCount_.load() > 0) disconnect(true);
  socket_.reset();
}

// The choice between plain and TLS is made once, when the object is first built, and lasts through
// later reconnects. kNoTlsSocket in the service's row wins over sslEnabled. Callers hold
// sendMutex_, so two threads cannot both build.
void PiCoServer::buildEthor() {
  if (socket_ != nullptr) return;
  if (parms_.systemParms().sslEnabled == 0 || (parms_.servParmsRow().flags & PiCoServParms::kNoTlsSocket) != 0)
    socket_ = std::make_unique<PiCoSockets>(trace_, parms_, -1, PiCoIPAddr(), 0);
  else
    socket_ = std::make_unique<PiCoSocketsSSL>(trace_, parms_);
}

namespace {

// Fills buf from the kernel's generator: one getrandom call where the kernel
// has it (a connect draws a seed every time, so no descriptor is opened), the
// device where a sandbox refuses the call.
bool fillRandom(unsigned char* buf, std::size_t size) {
  // have carries over from the call to the device, so the device only fills what is still missing.
  std::size_t have = 0;
  while (have < size) {
    ssize_t n = ::getrandom(buf + have, size - have, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == ENOSYS || errno == EPERM)) break;
    // Any other error fails the whole fill, so a partly filled buffer is never reported as random.
    if (n <= 0) return false;
    have += static_cast<std::size_t>(n);
  }
  if (have == size) return true;
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  while (have < size) {
    ssize_t n = ::read(fd, buf + have, size - have);
    if (n < 0 && errno == EINTR) continue;
    // An end of file counts as a failure too; without that the loop would spin forever.
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return true;
}

}  // namespace

// A seed of all zero bytes is drawn again. zero is true at the start of each pass and stays true
// only while every byte seen is 0, so one nonzero byte ends the loop.
unsigned int PiCoServer::drawClientSeed() {
  bool zero = true;
  while (zero) {
    if (!fillRandom(clientSeed_, sizeof clientSeed_)) return tqz::rc::kGeneralFailure;
    for (unsigned char b : clientSeed_) zero = zero && b == 0;
  }
  // The seed of an earlier connection's server must not pass for this one's; it stays zero until
  // setServerSeed is called.
  std::memset(serverSeed_, 0, sizeof serverSeed_);
  return 0;
}

void PiCoServer::setServerSeed(const unsigned char seed[8]) { std::memcpy(serverSeed_, seed, sizeof serverSeed_); }

// The eight bytes are copied as they lie, without a change of byte order, so the integers are only
// containers for them. Either pointer may be null.
void PiCoServer::getSeeds(std::uint64_t* client, std::uint64_t* server) const {
  if (client != nullptr) std::memcpy(client, clientSeed_, sizeof *client);
  if (server != nullptr) std::memcpy(server, serverSeed_, sizeof *server);
}

unsigned int PiCoServer::connect() {
  unsigned int rc = 0;
  PiSvDTrace scope(trace_, PiSvDTrace::UInt, &rc, "SVR:connect");
  // Held until connect ends, so a second caller waits for the outcome: it joins a finished
  // connection, or makes its own attempt if the first one failed and put the count back to 0.
  std::lock_guard<PiCoFifoLock> hold(sendMutex_);
  // The count rises before the socket is connected because send and receive refuse to work at 0,
  // and the authenticator below is handed this server.
  if (connectCount_.fetch_add(1) >= 1) return rc;

  buildEthor();
  // Clears the kCancelled an earlier disconnect left behind, before the socket starts to connect.
  callback().setPendingResult(0);
  // A connection made anew dispatches replies again, whatever ended the
  // last one.
  stopped_.store(false);
  // Every stream of the sign-on server carries credentials; other servers'
  // streams only during the start-server exchange.
  socket_->maskDumps(parms_.servParmsRow().serverID == kSignonServerID);
  rc = socket_->connect();
  if (rc == 0) rc = drawClientSeed();
  if (rc == 0 && (parms_.servParmsRow().flags & PiCoServParms::kFlowStartServer) != 0) {
    tqz::comm::ServerAuthenticator* authenticator = parms_.systemParms().authenticator;
    if (authenticator != nullptr) {
      socket_->maskDumps(true);
      rc = authenticator->flowStartServerSecurity(this);
      socket_->maskDumps(false);
    }
  }
  // The socket is closed directly, since disconnect would also send the end template. The count
  // goes back to 0, so the next connect starts from the beginning.
  if (rc != 0) {
    socket_->disconnect(1);
    connectCount_.store(0);
  }
  return rc;
}

unsigned int PiCoServer::disconnect(bool force) {
  unsigned int rc = 0;
  PiSvDTrace scope(trace_, PiSvDTrace::UInt, &rc, "SVR:disconnect");
  // Set before the lock is taken: a connect in progress holds sendMutex_ until it ends, so behind
  // the lock this would come too late for it.
  callback().setPendingResult(tqz::rc::kCancelled);
  std::lock_guard<PiCoFifoLock> hold(sendMutex_);
  int count = connectCount_.load();
  // With a count of 3, a plain call leaves 2 and an open socket, while a forced one goes on to
  // close it. A count of 0 returns 0, so a repeated disconnect does no harm.
  if (count == 0 || (count > 1 && !force)) {
    if (count > 0) connectCount_.store(count - 1);
    return rc;
  }
  connectCount_.store(0);
  if (parms_.servParmsRow().flags & PiCoServParms::kRcvThread) stopped_.store(true);
  if (socket_ != nullptr) {
    const PiCoServParms& row = parms_.servParmsRow();
    if (row.endTemplate != nullptr && row.endTemplateLength != 0) {
      // Goes straight to the socket, as the server's own send would refuse now that the count is
      // 0. A failure here is remembered but does not stop the close.
      rc = socket_->send(row.endTemplate, row.endTemplateLength);
      // The template must leave before the socket closes, forced or not.
      if (rc == 0) rc = socket_->flush();
    }
    // A waiter blocked in a read wakes up (its read fails); the socket is
    // closed once it has left its reading turn.
    closing_.store(true);
    // closing_ is already set, so a reader woken by the shutdown ends its orders with kCancelled
    // instead of the read's error.
    int fd = socket_->socketDescriptor();
    if (fd != -1) tqz::comm::socketSystem().shutdown(fd, SHUT_RD);
    {
      // sendMutex_ is held here as well, so a thread in its reading turn must not wait for
      // sendMutex_, or the two would deadlock.
      std::lock_guard<std::mutex> turn(readerMutex_);
      unsigned int discRC = socket_->disconnect(force ? 1 : 0);
      // The first error is the one reported; a failed end template is not hidden by a clean close.
      if (rc == 0) rc = discRC;
    }
  }
  // The data belongs to the connection, so pointers from getServerData are dead from here on.
  serverData_.reset();
  serverDataSize_ = 0;
  // Orders still waiting would never get their replies: they end now.
  cleanup(tqz::rc::kCancelled);
  // Stays set until the reader has left and the orders are ended, so that a late read failure
  // still counts as a cancellation.
  closing_.store(false);
  return rc;
}

unsigned int PiCoServer::alive() {
  if (connectCount_.load() == 0 || socket_ == nullptr) return tqz::rc::kNotConnected;
  return socket_->alive();
}

bool PiCoServer::peerClosed() {
  // A stopped server counts as closed even if the socket still looks open: cleanup has ended its
  // orders, and only a new connect clears stopped_.
  if (stopped_.load() || connectCount_.load() == 0 || socket_ == nullptr) return true;
  return socket_->peerClosed();
}

unsigned int PiCoServer::send(const unsigned char* data, unsigned long length) {
  if (connectCount_.load() == 0 || socket_ == nullptr) return tqz::rc::kNotConnected;
  // enq holds the same lock for a whole order, so these bytes cannot land in the middle of one.
  std::lock_guard<PiCoFifoLock> hold(sendMutex_);
  return socket_->send(data, length);
}

unsigned int PiCoServer::flush() {
  if (connectCount_.load() == 0 || socket_ == nullptr) return tqz::rc::kNotConnected;
  std::lock_guard<PiCoFifoLock> hold(sendMutex_);
  return socket_->flush();
}

// length is the number of bytes wanted on entry and the number received on return, and is set to 0
// on failure. This reads without taking the reading turn, so it must not run beside a deqWait on
// the same connection.
unsigned int PiCoServer::receive(unsigned char* buffer, unsigned long* length, unsigned long maximum) {
  if (length == nullptr) return tqz::rc::kNullPointer;
  if (connectCount_.load() == 0 || socket_ == nullptr) {
    *length = 0;
    return tqz::rc::kNotConnected;
  }
  // Tested before the buffer, so asking for nothing succeeds even with a null buffer.
  if (*length == 0) return 0;
  if (buffer == nullptr) {
    *length = 0;
    return tqz::rc::kNullPointer;
  }
  unsigned int rc = socket_->receive(buffer, length, maximum);
  if (rc != 0) *length = 0;
  return rc;
}

unsigned int PiCoServer::getRemotePort(unsigned short* port) {
  if (port == nullptr) return tqz::rc::kNullPointer;
  if (connectCount_.load() == 0 || socket_ == nullptr) return tqz::rc::kNotConnected;
  *port = static_cast<unsigned short>(socket_->port());
  return 0;
}

// Unlike getRemotePort, a server that is not connected gives success here, with an empty name and
// port 0.
unsigned int PiCoServer::getLocalName(char* buffer, unsigned long size, unsigned int* port) {
  if (connectCount_.load() == 0 || socket_ == nullptr) {
    if (buffer != nullptr && size != 0) buffer[0] = '\0';
    if (port != nullptr) *port = 0;
    return 0;
  }
  return socket_->getLocalName(buffer, size, port);
}

unsigned int PiCoServer::getFQName(char* buffer, unsigned long size) {
  if (connectCount_.load() == 0 || socket_ == nullptr) return tqz::rc::kNotConnected;
  PiCoIPAddr peer = socket_->address();
  // The string must live until the lookup returns, because only a pointer to its text is passed
  // on.
  std::string address = peer.getAddrStr();
  return socket_->getHostByAddr(address.c_str(), buffer, size);
}

// Needs no connection: the socket object is built if there is none, under the lock buildEthor
// relies on.
unsigned int PiCoServer::getHostIpAddress(char* buffer, unsigned long size) {
  std::lock_guard<PiCoFifoLock> hold(sendMutex_);
  buildEthor();
  return socket_->getHostIpAddress(buffer, size, nullptr);
}

unsigned long PiCoServer::setServerData(void* data, unsigned long size) {
  unsigned long rc = 0;
  PiSvDTrace scope(trace_, PiSvDTrace::ULong, &rc, "SVR:setServerData");
  // The old block is freed before data is read, so data must not point into what getServerData
  // returned. A null pointer or a size of 0 simply clears the data.
  serverData_.reset();
  serverDataSize_ = 0;
  if (size != 0 && data != nullptr) {
    serverData_.reset(new unsigned char[size]);
    std::memcpy(serverData_.get(), data, size);
    serverDataSize_ = size;
  }
  return rc;
}

// The server keeps ownership; the pointer holds until the next setServerData or the disconnect
// that closes the connection. Without data it is null and the size 0.
void* PiCoServer::getServerData(unsigned long* size) {
  if (size != nullptr) *size = serverDataSize_;
  return serverData_.get();
}
