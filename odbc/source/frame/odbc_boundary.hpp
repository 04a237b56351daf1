#pragma once
// The boundary every exported entry point of the driver passes: no C++
// exception reaches the driver manager. The guards of the call (table lock,
// object lock, references) are released as the exception leaves them; the
// boundary then stores HY001 (an allocation failed) or HY000 (anything else)
// on the handle, when there is one and it still resolves, and returns
// SQL_ERROR.
#include <sql.h>

#include <exception>
#include <new>
#include <utility>

#include "frame/odbcObject.hpp"
#include "frame/odbc_inside.hpp"

namespace odbcboundary {

// Stores the number on the handle's list without clearing it; gives up
// quietly when the handle does not resolve or storing fails.
void storeEscaped(SQLHANDLE handle, odbcKind kind, unsigned int id, const char* function,
                  const char* what) noexcept;

// Test seam: the next call of the named function throws (bad_alloc or a
// runtime error) where the function calls seam(), that is with its guards in
// place. nullptr clears it.
void setThrowInsideForTesting(const char* function, bool badAlloc) noexcept;
void seam(const char* function);

// Runs body() (which returns the SQLRETURN) for an entry point whose
// handle, of the given kind, takes the diagnostic of an escaped exception.
template <class Body>
SQLRETURN guarded(const char* function, SQLHANDLE handle, odbcKind kind, Body&& body) noexcept {
  const odbcinside::Mark inside;
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    storeEscaped(handle, kind, 30027, function, "allocation failed");
  } catch (const std::exception& e) {
    storeEscaped(handle, kind, 30212, function, e.what());
  } catch (...) {
    storeEscaped(handle, kind, 30212, function, "unknown exception");
  }
  return SQL_ERROR;
}

}  // namespace odbcboundary
