// The real socket, resolver and clock calls, and the seam that swaps them.
#include "comm/socket_system.hpp"

#include "comm/socket_cut.hpp"
#include "platform/lasting.hpp"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <ctime>

namespace tqz::comm {

// Passes socket, resolver and clock calls on to the operating system, adding close-on-exec,
// enrolment of opened sockets and a simpler services lookup. Callers go through socketSystem() and
// wallClock(), which give the replacement if one is set and the real object otherwise. A socket
// opened here should also be closed here, because close() takes it off the enrolment.
SocketSystem::~SocketSystem() = default;

// A thread whose work another may call off enrols its sockets
// (socket_cut.hpp); one whose mark is cut opens none.
int SocketSystem::socket(int domain, int type, int protocol) {
  // Setting close-on-exec in the same call leaves no moment in which another thread's fork and
  // exec could inherit the socket.
  const int fd = ::socket(domain, type | SOCK_CLOEXEC, protocol);
  if (fd >= 0 && !enrolSocket(fd)) {
    ::close(fd);
    // Set after the close, which may change errno itself, so the caller reads this code as the
    // reason no socket was opened.
    errno = ECONNABORTED;
    return -1;
  }
  return fd;
}
int SocketSystem::connect(int fd, const sockaddr* address, socklen_t length) {
  return ::connect(fd, address, length);
}
int SocketSystem::bind(int fd, const sockaddr* address, socklen_t length) { return ::bind(fd, address, length); }
int SocketSystem::listen(int fd, int backlog) { return ::listen(fd, backlog); }
int SocketSystem::accept(int fd, sockaddr* address, socklen_t* length) {
  // On Linux an accepted socket does not take over the listener's close-on-exec flag, so it is
  // asked for again.
  return ::accept4(fd, address, length, SOCK_CLOEXEC);
}
int SocketSystem::poll(pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }
ssize_t SocketSystem::send(int fd, const void* data, std::size_t length, int flags) {
  return ::send(fd, data, length, flags);
}
ssize_t SocketSystem::recv(int fd, void* data, std::size_t length, int flags) {
  return ::recv(fd, data, length, flags);
}
int SocketSystem::setsockopt(int fd, int level, int option, const void* value, socklen_t length) {
  return ::setsockopt(fd, level, option, value, length);
}
int SocketSystem::getsockopt(int fd, int level, int option, void* value, socklen_t* length) {
  return ::getsockopt(fd, level, option, value, length);
}
int SocketSystem::getsockname(int fd, sockaddr* address, socklen_t* length) {
  return ::getsockname(fd, address, length);
}
int SocketSystem::setNonBlocking(int fd, bool on) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return -1;
  // Only O_NONBLOCK changes; the other status flags are written back as they were read.
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return ::fcntl(fd, F_SETFL, flags);
}
int SocketSystem::shutdown(int fd, int how) { return ::shutdown(fd, how); }
int SocketSystem::close(int fd) {
  // Must come before the close: once closed, the number can be given to another thread's new
  // socket, and leaving then could remove that one's enrolment.
  leaveSocket(fd);
  return ::close(fd);
}

int SocketSystem::getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** results) {
  // Failures come back as resolver codes, not as errno values, which is why callers translate them
  // with resolverCode().
  return ::getaddrinfo(node, service, hints, results);
}
void SocketSystem::freeaddrinfo(addrinfo* results) {
  // listen() may pass null when the resolver gave no entries, and the library call is not required
  // to accept it.
  if (results != nullptr) ::freeaddrinfo(results);
}
int SocketSystem::getnameinfo(const sockaddr* address, socklen_t length, char* host, socklen_t hostLength,
                              char* service, socklen_t serviceLength, int flags) {
  return ::getnameinfo(address, length, host, hostLength, service, serviceLength, flags);
}
int SocketSystem::getservbyname(const char* name, const char* protocol, unsigned int& port) {
  servent entry{};
  servent* found = nullptr;
  char buffer[4096];
  int rc = ::getservbyname_r(name, protocol, &entry, buffer, sizeof buffer, &found);
  if (rc != 0) return rc;
  // The library returns 0 with a null result for an unlisted service; ENOENT makes that a failure
  // getHostPort() can recognise. port is written only on success.
  if (found == nullptr) return ENOENT;
  port = ntohs(static_cast<std::uint16_t>(found->s_port));
  return 0;
}
int SocketSystem::gethostname(char* buffer, std::size_t size) { return ::gethostname(buffer, size); }

WallClock::~WallClock() = default;
// Wall time can jump backwards, so users comparing it with a stored stamp must allow for that, as
// getHostIpAddress() does.
std::int64_t WallClock::nowSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

namespace {

// Built on first use, so a call made while other files' statics are built
// still finds a whole object; a null seam pointer means the real one.
SocketSystem& realSockets() {
  static SocketSystem& real = tqz::keep<SocketSystem>();
  return real;
}
WallClock& realClock() {
  static WallClock& real = tqz::keep<WallClock>();
  return real;
}
std::atomic<SocketSystem*> currentSockets{nullptr};
std::atomic<WallClock*> currentClock{nullptr};

}  // namespace

SocketSystem& socketSystem() {
  // Acquire pairs with the exchange in the setter, so a thread that sees a new pointer also sees
  // the object behind it fully built.
  SocketSystem* current = currentSockets.load(std::memory_order_acquire);
  return current != nullptr ? *current : realSockets();
}
WallClock& wallClock() {
  WallClock* current = currentClock.load(std::memory_order_acquire);
  return current != nullptr ? *current : realClock();
}

// Null brings back the real object. The returned pointer is never null, so passing it in again
// restores the earlier state. The replacement is not owned and must outlive every call using it,
// including those that already hold its reference.
SocketSystem* setSocketSystemForTesting(SocketSystem* replacement) {
  SocketSystem* previous = currentSockets.exchange(replacement);
  return previous != nullptr ? previous : &realSockets();
}
WallClock* setWallClockForTesting(WallClock* replacement) {
  WallClock* previous = currentClock.exchange(replacement);
  return previous != nullptr ? previous : &realClock();
}

}  // namespace tqz::comm
