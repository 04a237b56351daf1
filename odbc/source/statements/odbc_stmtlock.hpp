#pragma once
// The locking of the entry points that work under their connection's lock as
// well as their statement's (closing a cursor, naming one): the handle is
// resolved and referenced under the handle-table lock, which is let go before
// the connection's and then the statement's lock are taken, so no thread
// waits for an object while it keeps every other call from resolving its
// handle. A statement freed between the two steps answers as a handle that
// no longer resolves.
#include <sql.h>

#include <mutex>
#include <utility>

#include "frame/odbclock.hpp"
#include "frame/odbc_boundary.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcerr.hpp"
#include "frame/odbchandle.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace odbcstmtlock {

// Runs method(statement) with the connection's and the statement's lock
// held and the statement's diagnostics cleared; method returns 0 or the
// message id it stored. The SQLRETURN follows the statement's list.
template <class Method>
SQLRETURN underConnection(const char* name, SQLHSTMT stmt, Method&& method) noexcept {
  return odbcboundary::guarded(name, stmt, kKindStmt, [&]() -> SQLRETURN {
    SQLRETURN rc = SQL_INVALID_HANDLE;
    PiSvDTrace trace(dTraceODBC, PiSvDTrace::Short, &rc, name);
    odbcObject* object = nullptr;
    {
      std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
      int resolved = 0;
      object = htoobj::resolve(handleValue(stmt), kKindStmt, resolved);
      if (object == nullptr) return rc;
      object->addref();  // the statement and its connection live until the call ends
    }
    struct Release {
      odbcObject* object;
      ~Release() { odbcObject::release(object); }
    } release{object};
    auto& s = static_cast<STATEMENT_INFO&>(*object);
    // A call of the statement's that no cancel ends (ODBC never ends a
    // close or a naming with HY008): a cancel meanwhile waits for it, and
    // never asks the host to end its requests.
    odbcCallEntry entry;
    s.callEnters(entry, false, false);
    std::lock_guard<odbcRecursiveLock> connection(s.connection->ownLock);
    std::lock_guard<odbcRecursiveLock> statement(s.ownLock);
    struct Leaves {
      STATEMENT_INFO& s;
      odbcCallEntry& entry;
      ~Leaves() { s.callLeaves(entry); }
    } leaves{s, entry};
    if (s.freed.load(std::memory_order_acquire)) return rc;
    ERROR_LIST_INFO& list = s.errList;
    if (list.flags & ERROR_LIST_INFO::kRecords) list.yesclear();
    list.flags &= static_cast<std::uint8_t>(~ERROR_LIST_INFO::kNoData);
    s.callRuns(entry);  // it runs: nothing ends it
    s.callBegins();
    const odbcstmt::CallEnd callEnd(s);
    odbcboundary::seam(name);
    const unsigned int result = std::forward<Method>(method)(s);
    s.callDone(entry);  // what a cancel on this thread left to it
    return rc = odbcReturn(list, result);
  });
}

}  // namespace odbcstmtlock
