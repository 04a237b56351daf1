// SQLGetCursorName and SQLSetCursorName in their three forms, SQLCancel,
// SQLMoreResults and SQLSetPos.
#include <cwchar>
#include <mutex>
#include <string>

#include "frame/odbc_entry.hpp"
#include "statements/odbc_stmtlock.hpp"
#include "api/odbcapi_forms.hpp"
#include "frame/odbcapi.hpp"
#include "connection/odbcconn.hpp"
#include "connection/odbcconn_cancel.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctext.hpp"

namespace odbcapi {
namespace {

enum class Form { Wide, Narrow, Utf16 };

// The whole name, then written in the form's unit: cut with 01004 when the
// buffer is too small, the whole length in that unit reported.
SQLRETURN getCursorName(const char* function, Form form, SQLHSTMT stmt, void* buffer, SQLSMALLINT bufferLength,
                        SQLSMALLINT* nameLength) noexcept {
  return odbcentry::call(function, stmt, kKindStmt, [&](odbcObject& object) -> unsigned int {
    auto& s = static_cast<STATEMENT_INFO&>(object);
    if (bufferLength < 0) {
      return s.errList.fail(odbcmsg::kInvalidBufferLength);
    }
    wchar_t whole[STATEMENT_INFO::kCursorNameMax + 1] = {};
    std::size_t chars = 0;
    unsigned int rc = s.getCursorName(whole, sizeof whole, chars);
    if (rc != 0) return rc;
    const std::wstring name(whole, chars);
    const std::size_t capacity = buffer != nullptr ? static_cast<std::size_t>(bufferLength) : 0;
    odbctext::Put put;
    if (form == Form::Wide) {
      put = odbctext::putWide(name, static_cast<wchar_t*>(buffer), capacity);
    } else if (form == Form::Narrow) {
      put = odbctext::putNarrow(name, static_cast<char*>(buffer), capacity);
    } else {
      put = odbctext::putUtf16(name, static_cast<SQLWCHAR*>(buffer), capacity);
    }
    if (nameLength != nullptr) *nameLength = static_cast<SQLSMALLINT>(put.fullUnits);
    if (buffer != nullptr && put.truncated) {
      s.errList.vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
    }
    return rc;
  }, odbcentry::Cancel::kNever);
}

// The twin's locking: the connection's lock, then the statement's, so no
// other statement of the connection can take the name while it is compared
// (a statement leaves the connection's list only under its lock).
SQLRETURN setCursorName(const char* function, SQLHSTMT stmt, const wchar_t* name, std::size_t length,
                        bool lengthValid) noexcept {
  return odbcstmtlock::underConnection(function, stmt, [&](STATEMENT_INFO& s) -> unsigned int {
    if (name == nullptr) {
      return s.errList.fail(odbcmsg::kInvalidNullPointer);
    }
    if (!lengthValid) {
      return s.errList.fail(odbcmsg::kInvalidBufferLength);
    }
    return s.setCursorName(name, length);
  });
}

// NameLength of the wide form: SQL_NTS up to the terminator; any other
// negative length names no text and is refused.
bool resolveLength(const wchar_t* name, SQLSMALLINT length, std::size_t& out) {
  out = 0;
  if (length == SQL_NTS) {
    out = name != nullptr ? std::wcslen(name) : 0;
    return true;
  }
  if (length < 0) return false;
  out = static_cast<std::size_t>(length);
  return true;
}

}  // namespace

SQLRETURN cow_SQLGetCursorName(SQLHSTMT stmt, wchar_t* name, SQLSMALLINT bufferLength,
                               SQLSMALLINT* nameLength) noexcept {
  return getCursorName("odbcapi.cow_SQLGetCursorName", Form::Wide, stmt, name, bufferLength, nameLength);
}
SQLRETURN SQLGetCursorName(SQLHSTMT stmt, SQLCHAR* name, SQLSMALLINT bufferLength, SQLSMALLINT* nameLength) noexcept {
  return getCursorName("odbcapi.SQLGetCursorName", Form::Narrow, stmt, name, bufferLength, nameLength);
}
SQLRETURN SQLGetCursorNameW(SQLHSTMT stmt, SQLWCHAR* name, SQLSMALLINT bufferLength,
                            SQLSMALLINT* nameLength) noexcept {
  return getCursorName("odbcapi.SQLGetCursorNameW", Form::Utf16, stmt, name, bufferLength, nameLength);
}

SQLRETURN cow_SQLSetCursorName(SQLHSTMT stmt, wchar_t* name, SQLSMALLINT nameLength) noexcept {
  std::size_t length = 0;
  const bool valid = resolveLength(name, nameLength, length);
  return setCursorName("odbcapi.cow_SQLSetCursorName", stmt, name, length, valid);
}
SQLRETURN SQLSetCursorName(SQLHSTMT stmt, SQLCHAR* name, SQLSMALLINT nameLength) noexcept {
  return odbcboundary::guarded("odbcapi.SQLSetCursorName", stmt, kKindStmt, [&]() -> SQLRETURN {
    std::wstring wide;
    const bool valid = odbcforms::take(odbcforms::Form::Narrow, name, nameLength, wide);
    return setCursorName("odbcapi.SQLSetCursorName", stmt, name != nullptr ? wide.c_str() : nullptr, wide.size(),
                         valid);
  });
}
SQLRETURN SQLSetCursorNameW(SQLHSTMT stmt, SQLWCHAR* name, SQLSMALLINT nameLength) noexcept {
  return odbcboundary::guarded("odbcapi.SQLSetCursorNameW", stmt, kKindStmt, [&]() -> SQLRETURN {
    std::wstring wide;
    const bool valid = odbcforms::take(odbcforms::Form::Utf16, name, nameLength, wide);
    return setCursorName("odbcapi.SQLSetCursorNameW", stmt, name != nullptr ? wide.c_str() : nullptr, wide.size(),
                         valid);
  });
}

namespace {

// What a cancel does on a statement no call is working on, as the driver
// manager sees it after a successful cancel (STATEMENT_INFO::endOwnWork: a
// dialogue ends, a cursor closes), as a call of its own with the
// statement's lock held; its requests are the cancel's, which no other
// cancel asks the host to end. The statement's records are cleared as every
// call clears them, unless they are those of a call the cancel met running
// (it waited for that call's end). It answers SQL_SUCCESS, the close's
// failure as a warning (SQL_SUCCESS_WITH_INFO), or SQL_ERROR when the link
// failed.
SQLRETURN cancelIdle(STATEMENT_INFO& s, const RequestWatch::Cancel& cancel) {
  if (cancel.running == 0 && (s.errList.flags & ERROR_LIST_INFO::kRecords)) s.errList.yesclear();
  if (!s.holdsOwnWork()) return SQL_SUCCESS;
  s.requestWatch.idleCancelBegins();
  struct Ends {
    RequestWatch& watch;
    ~Ends() { watch.idleCancelEnds(); }
  } ends{s.requestWatch};
  s.ownStateCallBegins();
  const odbcstmt::CallEnd callEnd(s);
  // The answer is the cancel's own, never what the list's flags keep of
  // the statement's last call (its SQL_NO_DATA or its warnings).
  const unsigned int rc = s.endOwnWork();
  if (rc == 0) return SQL_SUCCESS;
  return odbcmsg::isWarning(rc) ? SQL_SUCCESS_WITH_INFO : SQL_ERROR;
}

}  // namespace

// A cancel acts on the call of the statement running when it is made, never
// on one that comes after it (RequestWatch). A call ODBC lets it end is
// ended: at the host, with the host's cancel, while the call's request is
// there; before anything more of it goes while it is still in the driver
// (waiting for the connection's work queue or a descriptor, or working
// toward a request), where it answers HY008 at once. The calls waiting for
// the statement when it is made answer HY008 once they have it, the first
// ending the statement's work; the cancel is back at once then. Otherwise,
// once a running call it could not end is over, the cancel does the idle
// statement's work, as the driver manager expects of a successful cancel:
// asleep in the statement's lock until it is let go, it ends a dialogue or
// closes a cursor, unless a call made after it has begun, or the call it
// named ended of itself (what that call reported stands). A cancel that
// meets another cancel's work answers without effect. The cancel's
// reference keeps the statement until it ends: one freed meanwhile is found
// so once its lock is had. The calls made after it defer to it while it may
// do that work, never while it goes to the host. A cancel made on the thread
// of the call it meets (a signal handler's) never waits for that call: what
// it could not end there without waiting, it leaves, and answers at once;
// the call then does the idle work as it is done (RequestWatch::owesIdleWork).
SQLRETURN SQLCancel(SQLHSTMT stmt) noexcept {
  static const char* const kName = "odbcapi.SQLCancel";
  return odbcboundary::guarded(kName, stmt, kKindStmt, [&]() -> SQLRETURN {
    SQLRETURN rc = SQL_INVALID_HANDLE;
    PiSvDTrace trace(dTraceODBC, PiSvDTrace::Short, &rc, kName);
    odbcObject* object = htoobj::reference(handleValue(stmt), kKindStmt);
    if (object == nullptr) return rc;
    struct Release {
      odbcObject* object;
      ~Release() { odbcObject::release(object); }
    } release{object};
    odbcboundary::seam(kName);
    auto& s = static_cast<STATEMENT_INFO&>(*object);
    RequestWatch& watch = s.requestWatch;
    RequestWatch::Cancel cancel;
    watch.cancelBegins(cancel);
    struct Ends {
      RequestWatch& watch;
      RequestWatch::Cancel& cancel;
      ~Ends() { watch.cancelEnds(cancel); }
    } ends{watch, cancel};
    if (cancel.interruptsCall) return rc = SQL_SUCCESS;
    HostJobCancel host(*s.connection);
    for (;;) {
      const RequestWatch::Seen seen = watch.seen(cancel);
      switch (seen) {
        case RequestWatch::Seen::kIdleCancel:
        case RequestWatch::Seen::kLeftToCalls:
        case RequestWatch::Seen::kGiveUp: return rc = SQL_SUCCESS;
        case RequestWatch::Seen::kAtHost: {
          // However long the link takes to open, it holds no later call.
          watch.cancelGoesToHost(cancel);
          const HostJobCancel::Link link = host.open();
          if (link == HostJobCancel::Link::kNoLink) return rc = SQL_SUCCESS;  // nothing runs on the host
          if (link == HostJobCancel::Link::kFailed) return rc = SQL_ERROR;
          // The request may have been answered while the internal connection
          // opened: the cancel then goes only to a request that is there now.
          if (watch.seen(cancel) == RequestWatch::Seen::kAtHost) {
            return rc = host.send() != 0 ? SQL_ERROR : SQL_SUCCESS;
          }
          watch.cancelBackFromHost(cancel);
          continue;
        }
        case RequestWatch::Seen::kWait:
        case RequestWatch::Seen::kIdle: break;
      }
      if (!watch.awaitObjectLock(cancel, seen)) continue;
      if (s.ownLock.heldBeforeLastTake()) {
        // Had at once as this thread held it already: the cancel interrupts
        // the call it would wait for (or the connection's work on the
        // statement), which cannot go on until it is back. That call does
        // the idle work once it is over.
        s.ownLock.unlock();
        watch.owesIdleWork(cancel.running);
        return rc = SQL_SUCCESS;
      }
      std::unique_lock<odbcRecursiveLock> statement(s.ownLock, std::adopt_lock);
      if (s.freed.load(std::memory_order_acquire)) return rc;
      // With the lock nothing of the statement runs; a call made after the
      // cancel may have begun and ended meanwhile.
      if (watch.seen(cancel) != RequestWatch::Seen::kIdle) continue;
      if (watch.workProtectedFrom(cancel)) return rc = SQL_SUCCESS;
      return rc = cancelIdle(s, cancel);
    }
  });
}

SQLRETURN SQLMoreResults(SQLHSTMT stmt) noexcept {
  return odbcentry::call("odbcapi.SQLMoreResults", stmt, kKindStmt, [&](odbcObject& object) {
    return static_cast<STATEMENT_INFO&>(object).moreResults();
  });
}

SQLRETURN SQLSetPos(SQLHSTMT stmt, SQLSETPOSIROW row, SQLUSMALLINT operation, SQLUSMALLINT /*lockType*/) noexcept {
  return odbcentry::call("odbcapi.SQLSetPos", stmt, kKindStmt, [&](odbcObject& object) {
    return static_cast<STATEMENT_INFO&>(object).setPos(static_cast<unsigned long>(row), operation);
  });
}

}  // namespace odbcapi
