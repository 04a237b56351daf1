/*
 * Turns an exception that escaped an entry point's body into a trace record and a diagnostic on
 * the handle, and lets a test provoke such an exception at the place where the body calls seam().
 */
#include "frame/odbc_boundary.hpp"

#include <atomic>
#include <cstring>
#include <stdexcept>

#include "frame/odbcerr.hpp"
#include "frame/odbchandle.hpp"
#include "frame/odbctrcd.hpp"

namespace odbcboundary {
namespace {
std::atomic<const char*> g_throwFor{nullptr};
std::atomic<bool> g_throwBadAlloc{false};
}  // namespace

void storeEscaped(SQLHANDLE handle, odbcKind kind, unsigned int id, const char* function,
                  const char* what) noexcept {
  // Tracing and storing can throw too; leaving a noexcept function that way would end the process.
  try {
    if (odbctrace::on()) {
      PiSvTrcData::ScopedRecord record(dTraceODBC);
      record << function << ": exception stopped at the call boundary: " << what << std::endl;
    }
    if (handle == SQL_NULL_HANDLE) return;
    int rc = 0;
    // The body's own guard went as the exception unwound, so the handle is resolved and locked
    // anew.
    LockDownObj guard(handle, kind, rc, /*call=*/false);
    if (guard.valid()) guard.object()->diagnostics->vstoreError(id);
  } catch (...) {
  }
}

void setThrowInsideForTesting(const char* function, bool badAlloc) noexcept {
  g_throwBadAlloc.store(badAlloc);
  g_throwFor.store(function);
}

void seam(const char* function) {
  const char* target = g_throwFor.load(std::memory_order_relaxed);
  if (target == nullptr || std::strcmp(target, function) != 0) return;
  // Disarmed before the throw, so later calls of the function run normally.
  g_throwFor.store(nullptr);
  if (g_throwBadAlloc.load()) throw std::bad_alloc();
  throw std::runtime_error("test seam");
}

}  // namespace odbcboundary
