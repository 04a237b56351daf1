// Listening on the local addresses the resolver gives for a port, and
// accepting the first connection on any of them.
#include <errno.h>
#include <netinet/in.h>

#include <cstdio>
#include <vector>

#include "base/trace/PiSvTrcData.hpp"
#include "comm/PiCoParms.hpp"
#include "comm/PiCoSockets.hpp"
#include "comm/socket_internal.hpp"
#include "comm/socket_messages.hpp"
#include "comm/socket_system.hpp"
#include "platform/return_codes.hpp"

using tqz::comm::lastSocketError;
using tqz::comm::socketSystem;
using tqz::comm::wide;

// Opens one listening socket for each usable address the resolver gives, up to kMaxListenSockets,
// then takes connections from them. listen() builds each socket in socket_ and moves it to
// listenSockets_ once it listens; accept() polls that array and hands the caller one connection.
// An address that fails is reported and passed over, so listen() succeeds when at least one socket
// listens. The port is read back after each bind, so all the sockets share the number the first
// one got.
unsigned int PiCoSockets::listen(unsigned int& port, int loopbackOnly) {
  markStarted();
  // reportMsg() passes messages to the callback and the history log only while this is 1, so it is
  // set before the steps below that can fail.
  reportToCallback_ = 1;
  disconnect(0);
  parms_.dump(trace_);
  tqz::comm::SocketSystem& sys = socketSystem();

  char portText[16];
  std::snprintf(portText, sizeof portText, "%d", static_cast<int>(port));
  addrinfo hints{};
  // Without AI_PASSIVE and without a host the resolver gives the loopback
  // addresses; with it, the wildcard addresses.
  hints.ai_flags = loopbackOnly == 0 ? AI_PASSIVE : 0;
  hints.ai_family = tqz::comm::ipv4Only() ? AF_INET : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* results = nullptr;
  int result = sys.getaddrinfo(nullptr, portText, &hints, &results);
  if (result != 0) {
    unsigned int rc = tqz::comm::resolverCode(result);
    PiNlWString text = wide(portText);
    return reportSMsg(L"getaddrinfo()", text.c_str(), rc);
  }
  socket_ = -1;
  unsigned int lastRc = 0;
  if (results == nullptr) trace_ << "TCP:IPAddrList:set empty" << std::endl;

  for (addrinfo* entry = results; entry != nullptr && listenCount_ < kMaxListenSockets; entry = entry->ai_next) {
    address_.setAddr(entry->ai_addr, entry->ai_addrlen);
    if (trace_.isActive()) address_.dump(trace_);
    const int family = address_.empty() ? 0 : address_.getFamily();
    // Only IPv4 and IPv6 entries can be listened on; an empty address counts as family 0 and is
    // skipped too, without touching lastRc.
    if (family != AF_INET && family != AF_INET6) continue;
    address_.setPort(port);

    lastRc = getSocket();
    trace_ << "TCP:getSocket() returned " << lastRc << std::endl;
    if (lastRc != 0) {
      discSocket();
      continue;
    }
    if (family == AF_INET6) {
      if (loopbackOnly == 0) {
        int off = 0;
        int set = sys.setsockopt(socket_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        trace_ << "TCP:setsockopt (IPV6_V6ONLY) returned " << set << ", errno=" << (set != 0 ? errno : 0)
               << std::endl;
        address_.enableIpv6toReceiveIpv4();
        trace_ << "TCP:Using this socket to listen for both IPv4 and IPv6 connections" << std::endl;
      } else {
        // A loopback listener stays on ::1: the any address would take
        // connections from every interface, IPv4 ones included.
        int on = 1;
        sys.setsockopt(socket_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
      }
    }
    int on = 1;
    if (sys.setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
      lastRc = reportSMsg(L"setsocketopt()", L"SO_REUSEADDR", lastSocketError());
    } else if (sys.bind(socket_, address_.getAddr(), static_cast<socklen_t>(address_.getAddrLen())) != 0) {
      lastRc = reportSMsg(L"bind()", L"", lastSocketError());
    } else if (sys.listen(socket_, 128) != 0) {
      lastRc = reportSMsg(L"listen()", L"", lastSocketError());
    }
    // A failure in any of the three calls costs only this address: its socket is dropped and the
    // next entry is tried. lastRc matters later only if no address works.
    if (lastRc != 0) {
      discSocket();
      continue;
    }
    // From here the array holds the descriptor. socket_ is cleared so that the next pass, or its
    // discSocket(), does not work on a socket that is already listening.
    listenSockets_[listenCount_++] = socket_;
    const int bound = socket_;
    socket_ = -1;
    address_.setAddr(bound);
    trace_ << "TCP:Successfully created socket" << std::endl;
    // With port 0 the system picks a number at bind. If the first socket gets 50000, port becomes
    // 50000 and setPort() asks for that same number on the next address.
    port = address_.getPort();
    PiNlWString text = wide(address_.getAddrStr());
    reportIMsg(tqz::comm::msg::kLocalAddress, text.c_str(), static_cast<int>(port));
  }
  socket_ = -1;
  sys.freeaddrinfo(results);

  if (listenCount_ != 0) return 0;
  // Nothing listens: that is a failure even when no step gave a code (every
  // entry skipped, or no entry at all).
  if (lastRc == 0) lastRc = tqz::rc::kWsaAddressNotAvailable;
  disconnect(0);
  return lastRc;
}

// Waits up to timeout seconds, or without limit for 0. socket and peer are written only when a
// connection was accepted, and the listening sockets stay open for further calls.
unsigned int PiCoSockets::accept(int& socket, PiCoIPAddr& peer, unsigned int&, unsigned long timeout) {
  tqz::comm::SocketSystem& sys = socketSystem();
  std::vector<pollfd> entries(listenCount_);
  for (unsigned int i = 0; i < listenCount_; ++i) entries[i] = pollfd{listenSockets_[i], POLLIN, 0};
  // poll() takes an int of milliseconds: 30 gives 30000, while anything over 2000000 seconds is
  // held at 2000000000, which still fits below 2147483647.
  const int waitMs = timeout == 0 ? -1 : static_cast<int>(timeout > 2000000 ? 2000000000 : timeout * 1000);
  int ready = sys.poll(entries.data(), static_cast<nfds_t>(entries.size()), waitMs);
  if (ready == 0) return reportSMsg(L"select()", L"", tqz::rc::kConnectTimeout);
  if (ready < 0) return reportSMsg(L"select()", L"", lastSocketError());

  int listener = -1;
  for (const pollfd& entry : entries) {
    // Errors and hang-ups count as ready, so that accept() runs on that listener and yields the
    // actual error code. The first ready listener in array order wins; connections on the others
    // stay queued.
    if (entry.revents & (POLLIN | POLLERR | POLLHUP)) {
      listener = entry.fd;
      break;
    }
  }
  if (listener == -1) return reportSMsg(L"select()", L"fd_set", lastSocketError());

  sockaddr_storage from{};
  socklen_t length = sizeof from;
  int accepted = sys.accept(listener, reinterpret_cast<sockaddr*>(&from), &length);
  if (accepted < 0) return reportSMsg(L"accept()", L"", lastSocketError());
  socket = accepted;
  peer.setAddr(&from, length);
  PiNlWString text = wide(peer.getAddrStr());
  // The callback's answer is not used here: once accepted, the connection is handed over whatever
  // it returns.
  reportHMsg(tqz::comm::msg::kConnected, L"", text.c_str(), static_cast<int>(peer.empty() ? 0 : peer.getPort()));
  trace_ << "s=" << accepted << std::endl;
  return 0;
}
