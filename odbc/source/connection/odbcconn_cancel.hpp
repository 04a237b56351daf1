#pragma once
// A cancel of the request a connection's host job is running: sent over a
// second connection of this driver, opened for the cancel alone.
#include <sql.h>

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

// Opens the internal connection over the parent's cancel route (with the
// copy of its system object, which the internal connection then owns) and
// sends the cancel request for the parent's job on it. The destructor
// closes the internal connection again.
class ScopeCancel {
 public:
  ScopeCancel(const CONNECT_INFO::CancelRoute& route, unsigned long systemCopy);
  ScopeCancel(const ScopeCancel&) = delete;
  ScopeCancel& operator=(const ScopeCancel&) = delete;
  ~ScopeCancel();

  // 0, or 30306 when the internal connect or the host refused, or the
  // exchange's code.
  unsigned int result() const { return result_; }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  unsigned int result_ = 0;
};
