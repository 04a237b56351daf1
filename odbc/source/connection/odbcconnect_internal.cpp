// The driver's private connection for a cancel: a new environment and
// connection of this driver whose system object is a copy of the parent's
// (settings, user and scrambled password through the system record, which
// is wiped), connected without any connection text.
#include "frame/odbcapi.hpp"
#include "connection/odbcconn.hpp"
#include "connection/odbcconn_cancel.hpp"
#include "frame/odbchandle.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"
#include "tqzco.h"

namespace {

CONNECT_INFO* connectionOf(SQLHDBC dbc) {
  std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
  int rc = 0;
  return static_cast<CONNECT_INFO*>(htoobj::resolve(handleValue(dbc), kKindDbc, rc));
}

}  // namespace

SQLRETURN odbcInternalConnect(SQLHENV& env, SQLHDBC& dbc, const CONNECT_INFO::CancelRoute& route,
                              unsigned long systemCopy) {
  SQLRETURN rc = SQL_SUCCESS;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::Short, &rc, "odbcconn.odbcInternalConnect");
  env = SQL_NULL_HANDLE;
  dbc = SQL_NULL_HANDLE;
  // The copy is deleted on every way out that does not hand it over.
  struct Copy {
    unsigned long handle;
    ~Copy() {
      if (handle != 0) tqzCO_DeleteSystem(handle);
    }
  } copy{systemCopy};
  if (copy.handle == 0) return rc = SQL_ERROR;
  rc = odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  if (rc != SQL_SUCCESS) return rc;
  rc = odbcapi::SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (rc == SQL_SUCCESS) rc = odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  CONNECT_INFO* c = rc == SQL_SUCCESS ? connectionOf(dbc) : nullptr;
  if (c == nullptr) {
    odbcInternalDisconnect(env, dbc);
    return rc = SQL_ERROR;
  }
  unsigned int result = 0;
  {
    std::lock_guard<odbcRecursiveLock> hold(c->ownLock);
    c->systemHandle = copy.handle;
    copy.handle = 0;  // the connection's now, deleted when it disconnects
    c->ownsSystem = true;
    c->systemIsPrivate = true;
    c->opt = route.opt;
    ConnectKeywords kw;
    if (!route.systemName.empty()) kw.system = route.systemName;
    kw.database = route.databaseName;
    kw.databaseSet = true;
    result = c->guardedAttempt(kw);
  }
  if (result != 0) {
    odbcInternalDisconnect(env, dbc);
    return rc = SQL_ERROR;
  }
  return rc = SQL_SUCCESS;
}

SQLRETURN odbcInternalDisconnect(SQLHENV& env, SQLHDBC& dbc) {
  if (dbc != SQL_NULL_HANDLE) {
    odbcapi::SQLDisconnect(dbc);
    odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    dbc = SQL_NULL_HANDLE;
  }
  if (env != SQL_NULL_HANDLE) {
    odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env);
    env = SQL_NULL_HANDLE;
  }
  return SQL_SUCCESS;
}
