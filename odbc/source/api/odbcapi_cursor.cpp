// SQLGetCursorName and SQLSetCursorName in their three forms, SQLMoreResults
// and SQLSetPos.
#include <cwchar>
#include <mutex>
#include <string>

#include "frame/odbc_entry.hpp"
#include "statements/odbc_stmtlock.hpp"
#include "api/odbcapi_forms.hpp"
#include "frame/odbcapi.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctext.hpp"

namespace odbcapi {
namespace {

// Serves the cursor-name, next-result and positioning calls by handing each to the statement
// behind the handle. The name calls come in three text forms that meet in two helpers.
// getCursorName fetches the name as wide text and converts it last, while the setters first reduce
// their input to wide text, a length and a validity flag, which setCursorName judges once the
// statement is locked. SQLMoreResults and SQLSetPos carry no text and go straight to the
// statement.
enum class Form { Wide, Narrow, Utf16 };

// The whole name, then written in the form's unit: cut with 01004 when the
// buffer is too small, the whole length in that unit reported.
SQLRETURN getCursorName(const char* function, Form form, SQLHSTMT stmt, void* buffer, SQLSMALLINT bufferLength,
                        SQLSMALLINT* nameLength) noexcept {
  return odbcentry::call(function, stmt, kKindStmt, [&](odbcObject& object) -> unsigned int {
    auto& s = static_cast<STATEMENT_INFO&>(object);
    // Refused before the cast to size_t below, where -1 would turn into a huge capacity.
    if (bufferLength < 0) {
      return s.errList.fail(odbcmsg::kInvalidBufferLength);
    }
    // One element more than the longest name, for the terminator. The statement is told the size
    // in bytes but reports the name in characters.
    wchar_t whole[STATEMENT_INFO::kCursorNameMax + 1] = {};
    std::size_t chars = 0;
    unsigned int rc = s.getCursorName(whole, sizeof whole, chars);
    if (rc != 0) return rc;
    const std::wstring name(whole, chars);
    // Without a buffer the capacity is 0, so the conversion only measures and the length is still
    // reported.
    const std::size_t capacity = buffer != nullptr ? static_cast<std::size_t>(bufferLength) : 0;
    odbctext::Put put;
    if (form == Form::Wide) {
      put = odbctext::putWide(name, static_cast<wchar_t*>(buffer), capacity);
    } else if (form == Form::Narrow) {
      put = odbctext::putNarrow(name, static_cast<char*>(buffer), capacity);
    } else {
      put = odbctext::putUtf16(name, static_cast<SQLWCHAR*>(buffer), capacity);
    }
    // The full length is reported even after a cut: a 12-character ASCII name offered a buffer of
    // 5 still reports 12.
    if (nameLength != nullptr) *nameLength = static_cast<SQLSMALLINT>(put.fullUnits);
    // A null buffer is a plain length query, so nothing counts as cut.
    if (buffer != nullptr && put.truncated) {
      s.errList.vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
    }
    // rc is still 0 here; a cut is told only through the warning on the error list.
    return rc;
  }, odbcentry::Cancel::kNever);
}

// The twin's locking: the connection's lock, then the statement's, so no
// other statement of the connection can take the name while it is compared
// (a statement leaves the connection's list only under its lock).
SQLRETURN setCursorName(const char* function, SQLHSTMT stmt, const wchar_t* name, std::size_t length,
                        bool lengthValid) noexcept {
  return odbcstmtlock::underConnection(function, stmt, [&](STATEMENT_INFO& s) -> unsigned int {
    // Null and bad lengths are judged in here, not in the callers, because the error needs the
    // resolved statement's list. A null name with a bad length reports the null pointer.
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
    // A null name counts as length 0 and valid, which leaves its refusal to setCursorName.
    out = name != nullptr ? std::wcslen(name) : 0;
    return true;
  }
  // SQL_NTS is -3 and has been handled, so -1 or -2 ends here with out at 0.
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
  // The conversion allocates and may throw before setCursorName is reached, so it runs inside the
  // guard; an exception leaving a noexcept function would end the process.
  return odbcboundary::guarded("odbcapi.SQLSetCursorName", stmt, kKindStmt, [&]() -> SQLRETURN {
    std::wstring wide;
    const bool valid = odbcforms::take(odbcforms::Form::Narrow, name, nameLength, wide);
    // c_str() is never null, so a null name is passed on explicitly; otherwise it would look like
    // an empty name.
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

SQLRETURN SQLMoreResults(SQLHSTMT stmt) noexcept {
  return odbcentry::call("odbcapi.SQLMoreResults", stmt, kKindStmt, [&](odbcObject& object) {
    return static_cast<STATEMENT_INFO&>(object).moreResults();
  });
}

// Row and operation are not checked here, so their ranges are for setPos to judge; the lock type
// takes no part.
SQLRETURN SQLSetPos(SQLHSTMT stmt, SQLSETPOSIROW row, SQLUSMALLINT operation, SQLUSMALLINT /*lockType*/) noexcept {
  return odbcentry::call("odbcapi.SQLSetPos", stmt, kKindStmt, [&](odbcObject& object) {
    return static_cast<STATEMENT_INFO&>(object).setPos(static_cast<unsigned long>(row), operation);
  });
}

}  // namespace odbcapi
