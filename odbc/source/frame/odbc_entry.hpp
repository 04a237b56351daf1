#pragma once
// The pattern of one entry point: trace "odbcapi.<name>", resolve, reference
// and lock the handle (SQL_INVALID_HANDLE when it does not resolve), clear
// its diagnostics, run one method and turn its result and the list's flags
// into the SQLRETURN, all inside the call boundary.
#include <sql.h>

#include <utility>

#include "frame/odbc_boundary.hpp"
#include "frame/odbcerr.hpp"
#include "frame/odbchandle.hpp"
#include "frame/odbctrcd.hpp"

namespace odbcentry {

template <class Method>
SQLRETURN call(const char* name, SQLHANDLE handle, odbcKind kind, Method&& method) noexcept {
  return odbcboundary::guarded(name, handle, kind, [&] {
    SQLRETURN rc = SQL_INVALID_HANDLE;
    odbctrace::Scope trace(PiSvDTrace::Short, &rc, name);
    int resolved = 0;
    LockDownObj guard(handle, kind, resolved);
    if (!guard.valid()) return rc;
    odbcboundary::seam(name);
    const unsigned int result = std::forward<Method>(method)(*guard.object());
    return rc = odbcReturn(*guard.object()->diagnostics, result);
  });
}

}  // namespace odbcentry
