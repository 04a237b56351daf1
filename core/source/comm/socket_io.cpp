// Sending (with the send cache), receiving and closing a connected socket.
#include <errno.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "base/trace/PiSvTrcData.hpp"
#include "comm/PiCoParms.hpp"
#include "comm/PiCoSockets.hpp"
#include "comm/socket_internal.hpp"
#include "comm/socket_system.hpp"
#include "platform/return_codes.hpp"

using tqz::comm::lastSocketError;
using tqz::comm::socketSystem;

namespace {

// Would-block and in-progress mean the socket's own time-out ran out.
unsigned int timeoutOr(unsigned int rc) {
  return rc == tqz::rc::kWsaWouldBlock || rc == tqz::rc::kWsaInProgress ? tqz::rc::kSendRecvTimeout : rc;
}

}  // namespace

unsigned long PiCoSockets::cachedBytes() const {
  return cacheWrite_ != nullptr ? static_cast<unsigned long>(cacheWrite_ - cacheBuffer_.get()) : 0;
}

void PiCoSockets::appendToCache(const unsigned char* data, unsigned long length) {
  if (length != 0) std::memcpy(cacheWrite_, data, length);
  cacheWrite_ += length;
  ++cachedSends_;
  trace_ << "send buffered:" << length << std::endl;
}

unsigned int PiCoSockets::send(const unsigned char* data, unsigned long length) {
  std::lock_guard<PiCoRecursiveLock> hold(cacheMutex_);
  if (sendCacheOn_ == 0) return sendNow(data, length);

  const unsigned long filled = cachedBytes();  // always below the threshold
  const unsigned long threshold = cacheThreshold_;
  const unsigned long size = cacheSize_;
  unsigned int rc = 0;
  if (length < threshold - filled) {
    appendToCache(data, length);
    if (cachedSends_ >= parms_.perf().sendMaxCount) rc = flush();
  } else if (length < size - filled) {
    if (filled > 0) {
      appendToCache(data, length);  // the cache and the new bytes leave in one write
      rc = flush();
    } else {
      rc = sendNow(data, length);
    }
  } else {
    if (filled > 0) {
      rc = flush();
      if (rc != 0) return rc;  // the new bytes are not sent
    }
    if (length < threshold && !parms_.perf().flushSendsAll() && sendCacheOn_ != 0)
      appendToCache(data, length);
    else
      rc = sendNow(data, length);
  }
  return rc;
}

unsigned int PiCoSockets::flush() {
  std::lock_guard<PiCoRecursiveLock> hold(cacheMutex_);
  if (sendCacheOn_ == 0) return 0;
  const unsigned long filled = cachedBytes();
  if (filled == 0) return 0;
  unsigned int rc = sendNow(cacheBuffer_.get(), filled);
  // Emptied whatever the write gave; a time-out has freed the cache already.
  cacheWrite_ = cacheBuffer_.get();
  cachedSends_ = 0;
  return rc;
}

unsigned int PiCoSockets::sendNow(const unsigned char* data, unsigned long length) {
  trace_ << "sendNow s=" << socket_ << std::endl;
  trace_.coWriteCommData("send", dumpsMasked() ? nullptr : data, length, parms_.systemParms().sslEnabled != 0);
  tqz::comm::SocketSystem& sys = socketSystem();
  unsigned long sent = 0;
  // A send that the system takes at once is not a wait: the bound (and the
  // clock it reads) comes in only when the socket's buffer is full.
  bool waiting = false;
  while (sent < length) {
    if (waiting) {
      if (unsigned int rc = boundWait(false)) return rc;
    }
    const unsigned long chunk = std::min(length - sent, sendMaxSize_);
    ssize_t n = sys.send(socket_, data + sent, chunk, waiting ? MSG_NOSIGNAL : MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (!waiting && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        waiting = true;
        continue;
      }
      unsigned int rc = timeoutOr(lastSocketError());
      reportSMsg(L"send()", L"", rc);
      if (rc == tqz::rc::kSendRecvTimeout) disconnect(1);
      return rc;
    }
    trace_ << "sent:" << static_cast<long>(n) << std::endl;
    sent += static_cast<unsigned long>(n);
  }
  return 0;
}

unsigned int PiCoSockets::receive(unsigned char* buffer, unsigned long* length, unsigned long maximum) {
  if (length == nullptr) return tqz::rc::kNullPointer;
  const unsigned long atLeast = *length;
  trace_ << "atLeast:" << atLeast << " atMost:" << maximum << std::endl;
  *length = 0;
  // Asking for more than the buffer holds could never be satisfied.
  if (atLeast > maximum) return tqz::rc::kInvalidParameter;
  unsigned long received = 0;
  while (received < atLeast) {
    unsigned long got = 0;
    // Bytes that have arrived are taken without a wait; the bound applies
    // (and reads the clock) only when the read really has to wait.
    unsigned int rc = receiveReady(buffer + received, &got, maximum - received);
    if (rc == tqz::rc::kWsaWouldBlock) {
      rc = boundWait(true);
      if (rc != 0) return rc;
      rc = receiveNow(buffer + received, &got, maximum - received);
    }
    if (rc != 0) return rc;
    received += got;
  }
  *length = received;
  return 0;
}

unsigned int PiCoSockets::receiveNow(unsigned char* buffer, unsigned long* length, unsigned long maximum) {
  trace_ << "receiveNow s=" << socket_ << " atMost:" << maximum << std::endl;
  if (buffer == nullptr || length == nullptr) return tqz::rc::kNullPointer;
  // A read of no bytes would look like the peer's close.
  if (maximum == 0) return tqz::rc::kInvalidParameter;
  tqz::comm::SocketSystem& sys = socketSystem();
  for (;;) {
    ssize_t n = sys.recv(socket_, buffer, maximum, MSG_NOSIGNAL);
    if (n > 0) {
      trace_.coWriteCommData("received", dumpsMasked() ? nullptr : buffer, static_cast<unsigned long>(n),
                             parms_.systemParms().sslEnabled != 0);
      *length = static_cast<unsigned long>(n);
      return 0;
    }
    if (n == 0) return reportSMsg(L"recv()", L"", tqz::rc::kPeerClosed);
    if (errno == EINTR) continue;
    unsigned int rc = timeoutOr(lastSocketError());
    reportSMsg(L"recv()", L"", rc);
    if (rc == tqz::rc::kSendRecvTimeout) disconnect(1);
    return rc;
  }
}

unsigned int PiCoSockets::receiveReady(unsigned char* buffer, unsigned long* length, unsigned long maximum) {
  if (buffer == nullptr || length == nullptr) return tqz::rc::kNullPointer;
  *length = 0;
  if (maximum == 0) return tqz::rc::kInvalidParameter;
  for (;;) {
    const ssize_t n = socketSystem().recv(socket_, buffer, maximum, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      trace_ << "receiveNow s=" << socket_ << " atMost:" << maximum << std::endl;
      trace_.coWriteCommData("received", dumpsMasked() ? nullptr : buffer, static_cast<unsigned long>(n),
                             parms_.systemParms().sslEnabled != 0);
      *length = static_cast<unsigned long>(n);
      return 0;
    }
    if (n == 0) return reportSMsg(L"recv()", L"", tqz::rc::kPeerClosed);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return tqz::rc::kWsaWouldBlock;
    // A failure is told once by the system: reported here as the waiting
    // read would report it.
    const unsigned int rc = lastSocketError();
    reportSMsg(L"recv()", L"", rc);
    return rc;
  }
}

unsigned int PiCoSockets::alive() {
  if (socketSystem().send(socket_, "", 0, MSG_NOSIGNAL) >= 0) return 0;
  unsigned int rc = lastSocketError();
  return reportSMsg(L"send()", L"", rc);
}

// An orderly close shows as a read of nothing, a reset as an error; bytes
// waiting or nothing to read yet mean the link still stands.
bool PiCoSockets::peerClosed() {
  if (socket_ == -1) return true;
  unsigned char byte = 0;
  for (;;) {
    const ssize_t n = socketSystem().recv(socket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) return false;
    if (n == 0) return true;
    if (errno == EINTR) continue;
    return errno != EAGAIN && errno != EWOULDBLOCK;
  }
}

unsigned int PiCoSockets::disconnect(int discType) {
  tqz::comm::SocketSystem& sys = socketSystem();
  unsigned int rc = 0;
  if (socket_ != -1) {
    trace_ << "disconnect s=" << socket_ << " discType:" << discType << std::endl;
    if (discType == 0) flush();
    if (socket_ != -1) {
      // Off in both forms: the close returns at once; after a graceful
      // close the system still delivers what is queued, it just does not
      // make the caller wait for it (the linger time set at connect would).
      linger off{0, 0};
      sys.setsockopt(socket_, SOL_SOCKET, SO_LINGER, &off, sizeof off);
      reportToCallback_ = 0;
      rc = discSocket();
    }
  }
  {
    std::lock_guard<PiCoRecursiveLock> hold(cacheMutex_);
    cacheBuffer_.reset();
    cacheWrite_ = nullptr;
    cacheSize_ = 0;
    cacheThreshold_ = 0;
    cachedSends_ = 0;
    sendCacheOn_ = 0;
  }
  if (listenCount_ != 0) {
    trace_ << "TCP:disconnect server" << std::endl;
    for (unsigned int i = 0; i < listenCount_; ++i) {
      trace_ << "disconnect s=" << listenSockets_[i] << std::endl;
      if (sys.close(listenSockets_[i]) != 0) {
        rc = lastSocketError();
        reportSMsg(L"closesocket()", L"", rc);
      }
      listenSockets_[i] = -1;
    }
    listenCount_ = 0;
  }
  return rc;
}

unsigned int PiCoSockets::discSocket() {
  if (socket_ == -1) return 0;
  tqz::comm::SocketSystem& sys = socketSystem();
  unsigned int rc = 0;
  if (parms_.servParmsRow().flags & PiCoServParms::kShutdownSend) {
    if (sys.shutdown(socket_, SHUT_WR) != 0) {
      rc = lastSocketError();
      reportSMsg(L"shutdown()", L"", rc);
    }
  }
  if (sys.close(socket_) != 0) {
    rc = lastSocketError();
    reportSMsg(L"closesocket()", L"", rc);
  }
  socket_ = -1;
  return rc;
}
