#pragma once
// The pattern of one entry point: trace "odbcapi.<name>", resolve, reference
// and lock the handle (SQL_INVALID_HANDLE when it does not resolve), clear
// its diagnostics, run one method and turn its result and the list's flags
// into the SQLRETURN, all inside the call boundary. A call a cancel ended
// while it waited for its handle runs no method and answers HY008.
#include <sql.h>

#include <utility>

#include "frame/odbc_boundary.hpp"
#include "frame/odbcerr.hpp"
#include "frame/odbchandle.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"

namespace odbcentry {

// Whether a cancel of the handle may end the call (ODBC lists HY008 for it)
// or the call runs whatever a cancel says (closing, freeing, attributes,
// bindings).
enum class Cancel { kEnds, kNever };

template <class Method>
SQLRETURN call(const char* name, SQLHANDLE handle, odbcKind kind, Method&& method,
               Cancel cancel = Cancel::kEnds) noexcept {
  return odbcboundary::guarded(name, handle, kind, [&] {
    SQLRETURN rc = SQL_INVALID_HANDLE;
    odbctrace::Scope trace(PiSvDTrace::Short, &rc, name);
    int resolved = 0;
    LockDownObj guard(handle, kind, resolved, true, cancel == Cancel::kEnds);
    if (!guard.valid()) return rc;
    odbcboundary::seam(name);
    const unsigned int result = guard.cancelled() ? guard.object()->diagnostics->fail(odbcmsg::kOperationCancelled)
                                                  : std::forward<Method>(method)(*guard.object());
    guard.callDone();
    return rc = odbcReturn(*guard.object()->diagnostics, result);
  });
}

}  // namespace odbcentry
