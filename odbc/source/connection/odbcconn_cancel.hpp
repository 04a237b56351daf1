#pragma once
// A cancel of the request a connection's host job is running: sent over a
// second connection of this driver, opened for the cancel alone.
#include <sql.h>

class CONNECT_INFO;

// Opens the internal connection (a copy of the parent's system object) and
// sends the cancel request for the parent's job on it. The destructor closes
// the internal connection again.
class ScopeCancel {
 public:
  explicit ScopeCancel(CONNECT_INFO& parent);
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
