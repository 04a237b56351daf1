// SQLConnect, SQLDriverConnect, SQLBrowseConnect (each in its three text
// forms), SQLDisconnect and SQLEndTran.
#include <cstring>
#include <mutex>
#include <vector>

#include "frame/odbc_boundary.hpp"
#include "frame/odbc_entry.hpp"
#include "frame/odbcapi.hpp"
#include "handles/odbcalloc.hpp"
#include "api/odbcapi_forms.hpp"
#include "connection/odbcconn.hpp"
#include "connection/odbctxn.hpp"
#include "frame/odbcwipe.hpp"
#include "frame/odbcenv.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctext.hpp"
#include "statements/odbcstmt.hpp"

namespace odbcapi {
namespace {

using odbcforms::Form;
using odbcforms::take;

void wipe(std::wstring& text) {
  if (text.capacity() > 0) odbcwipe::wipe(&text[0], text.capacity() * sizeof(wchar_t));
  text.clear();
}

// Writes an out string into the application's buffer in the form's unit;
// the whole length in that unit goes to *length. True when it was cut. The
// text may hold a password: its copy in the form's unit is wiped once
// written.
bool put(Form form, const std::wstring& text, void* buffer, SQLSMALLINT capacity, SQLSMALLINT* length) {
  const std::size_t room = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
  odbctext::Put result{};
  if (form == Form::Narrow) {
    std::string narrow = odbctext::toNarrow(text);
    result = odbctext::putNarrow(narrow, static_cast<char*>(buffer), room);
    odbcwipe::wipe(narrow);
  } else if (form == Form::Utf16) {
    std::u16string units = odbctext::toUtf16(text);
    result = odbctext::putUtf16(units, static_cast<SQLWCHAR*>(buffer), room);
    if (!units.empty()) odbcwipe::wipe(&units[0], units.capacity() * sizeof(char16_t));
  } else {
    result = odbctext::putWide(text, static_cast<wchar_t*>(buffer), room);
  }
  if (length != nullptr) *length = static_cast<SQLSMALLINT>(result.fullUnits > 32767 ? 32767 : result.fullUnits);
  return buffer != nullptr && result.truncated;
}

SQLRETURN connect(const char* name, Form form, SQLHDBC dbc, const void* dsn, SQLSMALLINT dsnLength, const void* uid,
                  SQLSMALLINT uidLength, const void* pwd, SQLSMALLINT pwdLength) {
  return odbcentry::call(name, dbc, kKindDbc, [&](odbcObject& object) -> unsigned int {
    auto& c = static_cast<CONNECT_INFO&>(object);
    std::wstring d, u, p;
    struct Wipe {
      std::wstring& p;
      ~Wipe() { wipe(p); }
    } wipePassword{p};
    if (!take(form, dsn, dsnLength, d) || !take(form, uid, uidLength, u) || !take(form, pwd, pwdLength, p))
      return odbcforms::refuse(form, c.errList);
    if (form != Form::Narrow) c.wideApplication = true;
    return c.sqlConnect(&d, uid != nullptr ? &u : nullptr, pwd != nullptr ? &p : nullptr);
  });
}

SQLRETURN driverConnect(const char* name, Form form, SQLHDBC dbc, const void* in, SQLSMALLINT inLength, void* out,
                        SQLSMALLINT outCapacity, SQLSMALLINT* outLength, SQLUSMALLINT completion) {
  return odbcentry::call(name, dbc, kKindDbc, [&](odbcObject& object) -> unsigned int {
    auto& c = static_cast<CONNECT_INFO&>(object);
    std::wstring text, result;
    struct Wipe {
      std::wstring& a;
      std::wstring& b;
      ~Wipe() {
        wipe(a);
        wipe(b);
      }
    } wipeTexts{text, result};
    if (!take(form, in, inLength, text)) return odbcforms::refuse(form, c.errList);
    if (form != Form::Narrow) c.wideApplication = true;
    // The out string is the input: nothing to copy when it is the same
    // buffer, nothing to build when the application asks for neither the
    // string nor its length.
    const bool wanted = out != in && (out != nullptr || outLength != nullptr);
    const unsigned int rc = c.odbcDriverConnect(text, wanted ? &result : nullptr, completion);
    if (rc == 0 && !result.empty() && put(form, result, out, outCapacity, outLength))
      c.errList.vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
    return rc;
  });
}

SQLRETURN browseConnect(const char* name, Form form, SQLHDBC dbc, const void* in, SQLSMALLINT inLength, void* out,
                        SQLSMALLINT outCapacity, SQLSMALLINT* outLength) {
  return odbcentry::call(name, dbc, kKindDbc, [&](odbcObject& object) -> unsigned int {
    auto& c = static_cast<CONNECT_INFO&>(object);
    std::wstring text, result;
    struct Wipe {
      std::wstring& a;
      ~Wipe() { wipe(a); }
    } wipeText{text};
    if (!take(form, in, inLength, text)) return odbcforms::refuse(form, c.errList);
    if (form != Form::Narrow) c.wideApplication = true;
    const unsigned int rc = c.odbcBrowseConnect(text, result);
    if (rc == 0 && put(form, result, out, outCapacity, outLength))
      c.errList.vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
    return rc;
  });
}

}  // namespace

SQLRETURN cow_SQLConnect(SQLHDBC dbc, wchar_t* dsn, SQLSMALLINT dsnLength, wchar_t* uid, SQLSMALLINT uidLength,
                         wchar_t* pwd, SQLSMALLINT pwdLength) noexcept {
  return connect("odbcapi.SQLConnect", Form::Wide, dbc, dsn, dsnLength, uid, uidLength, pwd, pwdLength);
}
SQLRETURN SQLConnect(SQLHDBC dbc, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* uid, SQLSMALLINT uidLength,
                     SQLCHAR* pwd, SQLSMALLINT pwdLength) noexcept {
  return connect("odbcapi.SQLConnect", Form::Narrow, dbc, dsn, dsnLength, uid, uidLength, pwd, pwdLength);
}
SQLRETURN SQLConnectW(SQLHDBC dbc, SQLWCHAR* dsn, SQLSMALLINT dsnLength, SQLWCHAR* uid, SQLSMALLINT uidLength,
                      SQLWCHAR* pwd, SQLSMALLINT pwdLength) noexcept {
  return connect("odbcapi.SQLConnectW", Form::Utf16, dbc, dsn, dsnLength, uid, uidLength, pwd, pwdLength);
}

SQLRETURN cow_SQLDriverConnect(SQLHDBC dbc, SQLHWND, wchar_t* in, SQLSMALLINT inLength, wchar_t* out,
                               SQLSMALLINT outCapacity, SQLSMALLINT* outLength, SQLUSMALLINT completion) noexcept {
  return driverConnect("odbcapi.SQLDriverConnect", Form::Wide, dbc, in, inLength, out, outCapacity, outLength,
                       completion);
}
SQLRETURN SQLDriverConnect(SQLHDBC dbc, SQLHWND, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                           SQLSMALLINT outCapacity, SQLSMALLINT* outLength, SQLUSMALLINT completion) noexcept {
  return driverConnect("odbcapi.SQLDriverConnect", Form::Narrow, dbc, in, inLength, out, outCapacity, outLength,
                       completion);
}
SQLRETURN SQLDriverConnectW(SQLHDBC dbc, SQLHWND, SQLWCHAR* in, SQLSMALLINT inLength, SQLWCHAR* out,
                            SQLSMALLINT outCapacity, SQLSMALLINT* outLength, SQLUSMALLINT completion) noexcept {
  return driverConnect("odbcapi.SQLDriverConnectW", Form::Utf16, dbc, in, inLength, out, outCapacity, outLength,
                       completion);
}

SQLRETURN cow_SQLBrowseConnect(SQLHDBC dbc, wchar_t* in, SQLSMALLINT inLength, wchar_t* out, SQLSMALLINT outCapacity,
                               SQLSMALLINT* outLength) noexcept {
  return browseConnect("odbcapi.SQLBrowseConnect", Form::Wide, dbc, in, inLength, out, outCapacity, outLength);
}
SQLRETURN SQLBrowseConnect(SQLHDBC dbc, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out, SQLSMALLINT outCapacity,
                           SQLSMALLINT* outLength) noexcept {
  return browseConnect("odbcapi.SQLBrowseConnect", Form::Narrow, dbc, in, inLength, out, outCapacity, outLength);
}
SQLRETURN SQLBrowseConnectW(SQLHDBC dbc, SQLWCHAR* in, SQLSMALLINT inLength, SQLWCHAR* out, SQLSMALLINT outCapacity,
                            SQLSMALLINT* outLength) noexcept {
  return browseConnect("odbcapi.SQLBrowseConnectW", Form::Utf16, dbc, in, inLength, out, outCapacity, outLength);
}

// Calls in progress on the connection's statements and on the descriptors
// allocated on it end first: their locks are taken (after the connection's,
// in the order of the locks) and held until their handles have left the
// table, so no call is running on one when the host link closes and none
// begins after (a call that was waiting for one's lock finds its handle
// gone). Each is kept by a reference of this call until the table lock is
// let go. The host link is closed under the connection's lock alone.
SQLRETURN SQLDisconnect(SQLHDBC dbc) noexcept {
  return odbcentry::call("odbcapi.SQLDisconnect", dbc, kKindDbc, [&](odbcObject& object) {
    auto& c = static_cast<CONNECT_INFO&>(object);
    struct Kept {
      std::vector<odbcObject*> children;
      void release() {
        for (odbcObject* o : children) odbcObject::release(o);
        children.clear();
      }
      ~Kept() { release(); }
    } kept;
    kept.children.reserve(c.statements.size() + c.descriptors.size());
    for (STATEMENT_INFO* s : c.statements) {
      s->addref();
      kept.children.push_back(s);
    }
    for (DESCRIPTOR_INFO_USER* d : c.descriptors) {
      d->addref();
      kept.children.push_back(d);
    }
    unsigned int result = 0;
    {
      LocksInOrder running;
      running.lock(kept.children);
      std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
      const bool open = c.connState == CONNECT_INFO::kConnected;
      result = c.disconnectPrepare();
      if (result == 0 && open) odbchandles::freeDescHandles(c);
    }
    kept.release();
    if (result == 0) result = c.disconnectFinish();
    return result;
  });
}

// The handle is resolved and referenced under the table lock, which is let
// go before any connection talks to the host; a connection is locked only
// while its own transaction ends.
SQLRETURN SQLEndTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completionType) noexcept {
  static const char* const kName = "odbcapi.SQLEndTran";
  const odbcKind kind = handleType == SQL_HANDLE_ENV ? kKindEnv : kKindDbc;
  return odbcboundary::guarded(kName, handle, kind, [&] {
    SQLRETURN rc = SQL_INVALID_HANDLE;
    PiSvDTrace trace(dTraceODBC, PiSvDTrace::Short, &rc, kName);
    const Referenced held(handle, kind);
    odbcObject* const object = held.get();
    if (object == nullptr) return rc;
    odbcboundary::seam(kName);
    const auto completion = static_cast<unsigned int>(static_cast<unsigned short>(completionType));
    if (kind == kKindEnv) {
      auto& env = static_cast<ENVIRONMENT_INFO&>(*object);
      {
        std::lock_guard<odbcRecursiveLock> hold(env.ownLock);
        if (!htoobj::stillResolves(handleValue(handle), object)) return rc;  // freed while this call waited
        if (env.errList.flags & ERROR_LIST_INFO::kRecords) env.errList.yesclear();
      }
      // The reference this call holds is not an application's.
      const unsigned int result = odbctxn::endTransaction(env, completion);
      // Done: the list may hold another thread's refusal by now (this call
      // worked without the environment's lock), which is not this call's
      // outcome; its own failures are records of the list.
      if (result == 0) return rc = SQL_SUCCESS;
      std::lock_guard<odbcRecursiveLock> hold(env.ownLock);
      return rc = odbcReturn(env.errList, result);
    }
    auto& c = static_cast<CONNECT_INFO&>(*object);
    std::lock_guard<odbcRecursiveLock> hold(c.ownLock);
    if (!htoobj::stillResolves(handleValue(handle), object)) return rc;  // freed while this call waited
    if (c.errList.flags & ERROR_LIST_INFO::kRecords) c.errList.yesclear();
    return rc = odbcReturn(c.errList, c.endTransaction(completion));
  });
}

}  // namespace odbcapi
