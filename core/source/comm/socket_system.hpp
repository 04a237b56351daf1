#pragma once
// What the communications ask of the operating system's sockets, resolver and
// wall clock, behind one interface each. The base classes make the real calls;
// a test derives from them, overrides what it wants to fail or observe and
// installs its object for the duration of a test (the way a storage layer's
// "environment" is wrapped). Nothing here is a user setting.
//
// Every call reports failure the way the system call does (-1 and errno, or a
// resolver code), so the callers' error mapping is the same for both.
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstdint>

namespace tqz::comm {

class SocketSystem {
 public:
  virtual ~SocketSystem();

  virtual int socket(int domain, int type, int protocol);
  virtual int connect(int fd, const sockaddr* address, socklen_t length);
  virtual int bind(int fd, const sockaddr* address, socklen_t length);
  virtual int listen(int fd, int backlog);
  virtual int accept(int fd, sockaddr* address, socklen_t* length);
  // Waits on the descriptors; timeoutMs -1 waits without limit.
  virtual int poll(pollfd* fds, nfds_t count, int timeoutMs);
  virtual ssize_t send(int fd, const void* data, std::size_t length, int flags);
  virtual ssize_t recv(int fd, void* data, std::size_t length, int flags);
  virtual int setsockopt(int fd, int level, int option, const void* value, socklen_t length);
  virtual int getsockopt(int fd, int level, int option, void* value, socklen_t* length);
  virtual int getsockname(int fd, sockaddr* address, socklen_t* length);
  virtual int setNonBlocking(int fd, bool on);
  virtual int shutdown(int fd, int how);
  virtual int close(int fd);

  // Resolver: the result codes of getaddrinfo and getnameinfo.
  virtual int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** results);
  virtual void freeaddrinfo(addrinfo* results);
  virtual int getnameinfo(const sockaddr* address, socklen_t length, char* host, socklen_t hostLength,
                          char* service, socklen_t serviceLength, int flags);
  // The services database: 0 and the port in host order, or an errno value
  // (ENOENT when the service is not listed).
  virtual int getservbyname(const char* name, const char* protocol, unsigned int& port);
  virtual int gethostname(char* buffer, std::size_t size);
};

// Seconds since 1970 by the wall clock: the time stamps of the address cache
// are stored in the settings and compared across processes, so they are wall
// clock, not monotonic.
class WallClock {
 public:
  virtual ~WallClock();
  virtual std::int64_t nowSeconds();
};

// The objects in use (the real ones unless a test installed others).
SocketSystem& socketSystem();
WallClock& wallClock();

// Test seams: install a replacement (null: the real one again); return the
// one that was in use. Not for concurrent use with running connections.
SocketSystem* setSocketSystemForTesting(SocketSystem* replacement);
WallClock* setWallClockForTesting(WallClock* replacement);

}  // namespace tqz::comm
