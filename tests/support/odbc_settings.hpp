#pragma once
// For tests that write a connection's settings straight into the connection
// object, as its setters do: the setters publish what they wrote, and the
// statements take it at their next call. A test that then calls statement
// code directly, outside a call, says so here.
#include "odbcconn.hpp"
#include "odbcstmt.hpp"

namespace tqztest {

// The connection's settings as they stand, published and taken by each of
// its statements.
inline void settingsChanged(CONNECT_INFO& connection) {
  connection.publishSettings();
  for (STATEMENT_INFO* s : connection.statements) s->takeSettingsBetweenCalls();
}

}  // namespace tqztest
