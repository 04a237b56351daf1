#pragma once
// Statements and descriptors on a connection no host was reached for, for
// the tests, fuzz targets and benchmarks that drive the driver's statement
// code without a host. The driver makes them on an open connection only
// (08003 otherwise); here the connection passes for open while the handle
// is made, and is as it was again after.
#include <sql.h>

#include <mutex>

#include "odbcapi.hpp"
#include "odbcconn.hpp"
#include "odbchandle.hpp"

namespace tqztest {

inline SQLRETURN allocOnUnopened(SQLSMALLINT type, SQLHANDLE dbc, SQLHANDLE* out) {
  CONNECT_INFO* connection = nullptr;
  {
    std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
    int rc = 0;
    connection = static_cast<CONNECT_INFO*>(htoobj::resolve(handleValue(dbc), kKindDbc, rc));
  }
  if (connection == nullptr || connection->connState == CONNECT_INFO::kConnected) {
    return odbcapi::SQLAllocHandle(type, dbc, out);
  }
  const std::uint8_t state = connection->connState;
  connection->connState = CONNECT_INFO::kConnected;
  const SQLRETURN rc = odbcapi::SQLAllocHandle(type, dbc, out);
  connection->connState = state;
  return rc;
}

}  // namespace tqztest
