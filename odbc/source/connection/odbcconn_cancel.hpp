#pragma once
// A cancel of the request a connection's host job is running: sent over a
// second connection of this driver, opened for the cancel alone.
#include <sql.h>

#include <memory>

#include "connection/odbcconn.hpp"

// A private ODBC connection inside the driver over a connection's cancel
// route, with a copy of that connection's system object (its settings, user
// and scrambled password copied through the system record; no connection
// text), which the new connection owns from here on, also when it fails.
// The environment and connection handles go to env and dbc; on failure both
// are freed and the SQLRETURN of the failing step is returned.
SQLRETURN odbcInternalConnect(SQLHENV& env, SQLHDBC& dbc, const CONNECT_INFO::CancelRoute& route,
                              unsigned long systemCopy);
SQLRETURN odbcInternalDisconnect(SQLHENV& env, SQLHDBC& dbc);

// The internal connection over the parent's cancel route (with the copy
// of its system object, which the internal connection then owns), opened by
// the constructor; send() sends the cancel request for the parent's job on
// it. The destructor closes the internal connection again.
class ScopeCancel {
 public:
  ScopeCancel(const CONNECT_INFO::CancelRoute& route, unsigned long systemCopy);
  ScopeCancel(const ScopeCancel&) = delete;
  ScopeCancel& operator=(const ScopeCancel&) = delete;
  ~ScopeCancel();

  // 0, or 30306 when the internal connect failed.
  unsigned int connectResult() const { return connectResult_; }
  // 0, or 30306 when the host refused, or the exchange's code.
  unsigned int send();

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  unsigned int connectResult_ = 0;
  unsigned char serverJob_[sizeof CONNECT_INFO::CancelRoute::serverJob] = {};
};

// A cancel of a connection's host job in two steps: the internal connection
// is opened first (the slow part), and the request goes when the caller
// asks, so the caller can look right before it whether what it cancels is
// still at the host. The internal connection stays open for the object's
// life. Nothing of the connection is read but its cancel route; its lock is
// taken only to store a failure, with no other lock held, so the caller
// holds none either.
class HostJobCancel {
 public:
  enum class Link { kOpen, kNoLink, kFailed };

  explicit HostJobCancel(CONNECT_INFO& connection) noexcept : connection_(connection) {}
  HostJobCancel(const HostJobCancel&) = delete;
  HostJobCancel& operator=(const HostJobCancel&) = delete;

  // The internal connection, opened unless it is: kNoLink when the
  // connection has no link to the host (nothing of it runs there); kFailed
  // with 30306 stored on the connection.
  Link open();
  // The cancel request over the open internal connection: 0, or 30306
  // stored on the connection.
  unsigned int send();

 private:
  unsigned int failed();

  CONNECT_INFO& connection_;
  std::unique_ptr<ScopeCancel> scope_;
};
