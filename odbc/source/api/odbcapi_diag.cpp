// SQLGetDiagRec and SQLGetDiagField on wide text. They hold the list's lock
// for the whole call and a reference on its handle (the table lock only
// while the handle resolves: reading a record may ask the host for its
// texts), never clear the list and store nothing on it for their own
// outcome; reading a record marks the list read, after which an idle
// cancel may clear it (odbcapi_cancel.cpp).
#include <algorithm>

#include "frame/odbc_boundary.hpp"
#include "frame/odbcapi.hpp"
#include "handles/odbcdefines.hpp"
#include "frame/odbchandle.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"

namespace odbcapi {

SQLRETURN cow_SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT recordNumber, wchar_t* sqlState,
                            SQLINTEGER* nativeError, wchar_t* text, SQLSMALLINT bufferLength,
                            SQLSMALLINT* textLength) noexcept {
  static const char* const kName = "odbcapi.SQLGetDiagRec";
  return odbcboundary::guarded(kName, SQL_NULL_HANDLE, kKindNone, [&] {
    SQLRETURN rc = SQL_SUCCESS;
    PiSvDTrace trace(dTraceODBC, PiSvDTrace::Short, &rc, kName);
    const odbcKind kind = kindOfHandleType(handleType);
    if (kind == kKindNone) return rc = SQL_INVALID_HANDLE;
    int resolved = 0;
    const LockDownObj guard(handle, kind, resolved, /*call=*/false);
    if (!guard.valid()) return rc = SQL_INVALID_HANDLE;
    odbcObject* object = guard.object();
    odbcboundary::seam(kName);
    if (bufferLength < 0) return rc = SQL_ERROR;
    ERROR_LIST_INFO& list = *object->diagnostics;
    if (list.record(recordNumber) == nullptr) return rc = SQL_NO_DATA;
    list.recordRead();
    std::size_t full = 0;
    const bool cut = list.getDiagRec(recordNumber, sqlState, nativeError, text,
                                     static_cast<std::size_t>(bufferLength), &full);
    if (textLength != nullptr) *textLength = static_cast<SQLSMALLINT>(std::min<std::size_t>(full, 32767));
    return rc = cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
  });
}

SQLRETURN cow_SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT recordNumber,
                              SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                              SQLSMALLINT* length) noexcept {
  static const char* const kName = "odbcapi.SQLGetDiagField";
  return odbcboundary::guarded(kName, SQL_NULL_HANDLE, kKindNone, [&] {
    SQLRETURN rc = SQL_SUCCESS;
    PiSvDTrace trace(dTraceODBC, PiSvDTrace::Short, &rc, kName);
    if (odbctrace::on()) {
      PiSvTrcData::ScopedRecord record(dTraceODBC);
      record << "Record number: " << toDec(recordNumber) << ", Option requested: " << toDec(identifier)
             << std::endl;
    }
    const odbcKind kind = kindOfHandleType(handleType);
    if (kind == kKindNone) return rc = SQL_INVALID_HANDLE;
    int resolved = 0;
    const LockDownObj guard(handle, kind, resolved, /*call=*/false);
    if (!guard.valid()) return rc = SQL_INVALID_HANDLE;
    odbcObject* object = guard.object();
    odbcboundary::seam(kName);
    ERROR_LIST_INFO& list = *object->diagnostics;
    if (ERROR_LIST_INFO::isRecordField(identifier)) {
      if (list.record(recordNumber) == nullptr) return rc = SQL_NO_DATA;
      list.recordRead();
    }
    SQLLEN full = 0;
    const unsigned int result = list.getDiagField(recordNumber, identifier, value, bufferLength, &full);
    if (length != nullptr) *length = static_cast<SQLSMALLINT>(std::min<SQLLEN>(full, 32767));
    if (result == 0) return rc = SQL_SUCCESS;
    return rc = result == odbcmsg::kStringTruncated ? SQL_SUCCESS_WITH_INFO : SQL_ERROR;
  });
}

}  // namespace odbcapi
