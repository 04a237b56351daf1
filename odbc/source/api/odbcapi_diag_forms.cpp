// The narrow and UTF-16 forms of SQLGetDiagRec and SQLGetDiagField: each asks
// the wide twin for the whole value and writes it into the application's
// buffer in its own unit, cut on whole characters and terminated, with the
// whole length in that unit.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frame/odbc_boundary.hpp"
#include "frame/odbcapi.hpp"
#include "frame/odbcerr.hpp"
#include "frame/odbctext.hpp"

namespace odbcapi {
namespace {

// The whole record through the wide twin.
SQLRETURN wideRecord(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT recordNumber, wchar_t (&state)[6],
                     SQLINTEGER* nativeError, std::wstring& text) {
  // The first try has room for 128 characters, terminator included. A text of 200 characters fails
  // the size test below, the buffer grows to 201, and the second call brings it whole.
  std::vector<wchar_t> buffer(128);
  for (;;) {
    SQLSMALLINT length = 0;
    const SQLRETURN rc = cow_SQLGetDiagRec(handleType, handle, recordNumber, state, nativeError, buffer.data(),
                                           static_cast<SQLSMALLINT>(buffer.size()), &length);
    // SQL_NO_DATA, an error or an invalid handle goes back as it came, with text left as the
    // caller passed it.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return rc;
    // The length leaves out the terminator, so the test is strict: 127 characters fit in 128
    // slots, while a length of 128 means the last character was lost to the terminator.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      text.assign(buffer.data(), static_cast<std::size_t>(length));
      // The twin's SQL_SUCCESS_WITH_INFO is dropped here, because whether the application's own
      // copy is cut is known only after the caller has converted the text.
      return SQL_SUCCESS;
    }
    buffer.resize(static_cast<std::size_t>(length) + 1);
  }
}

// The whole text of a text field through the wide twin; rc is the twin's.
SQLRETURN wideField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT recordNumber, SQLSMALLINT identifier,
                    std::wstring& text) {
  std::vector<wchar_t> buffer(128);
  for (;;) {
    SQLSMALLINT bytes = 0;
    // This twin takes and reports lengths in bytes, unlike the record twin, which counts
    // characters. With a 4-byte wchar_t the first try offers 512 bytes.
    const SQLRETURN rc = cow_SQLGetDiagField(handleType, handle, recordNumber, identifier, buffer.data(),
                                             static_cast<SQLSMALLINT>(buffer.size() * sizeof(wchar_t)), &bytes);
    const std::size_t chars = static_cast<std::size_t>(bytes) / sizeof(wchar_t);
    // A warning whose length fits the buffer is taken as complete, since another round could bring
    // no more text. Only a warning with a length of at least the buffer's size leads to a larger
    // buffer.
    if (rc == SQL_SUCCESS || (rc == SQL_SUCCESS_WITH_INFO && chars < buffer.size())) {
      // The cap leaves out the last slot, the terminator's, and keeps the copy inside the buffer
      // whatever length was reported.
      text.assign(buffer.data(), std::min(chars, buffer.size() - 1));
      return SQL_SUCCESS;
    }
    if (rc != SQL_SUCCESS_WITH_INFO) return rc;
    // A text of 300 characters reports 1200 bytes, which is 300 characters of 4 bytes, so the next
    // round has 301 slots.
    buffer.resize(chars + 1);
  }
}

// Lengths beyond the range of SQLSMALLINT stop at 32767. Without the cap a length of 40000 would
// wrap to -25536.
SQLSMALLINT clampLength(std::size_t n) { return static_cast<SQLSMALLINT>(std::min<std::size_t>(n, 32767)); }

}  // namespace

SQLRETURN SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT recordNumber, SQLCHAR* sqlState,
                        SQLINTEGER* nativeError, SQLCHAR* text, SQLSMALLINT bufferLength,
                        SQLSMALLINT* textLength) noexcept {
  return odbcboundary::guarded("SQLGetDiagRec", SQL_NULL_HANDLE, kKindNone, [&] {
    // This must come before the cast to size_t further down, which would turn a negative length
    // into a huge capacity. Nothing has been written to the application at this point.
    if (bufferLength < 0) return SQLRETURN{SQL_ERROR};
    wchar_t state[6] = {};
    std::wstring whole;
    const SQLRETURN rc = wideRecord(handleType, handle, recordNumber, state, nativeError, whole);
    // On any other outcome, SQL_NO_DATA included, sqlState, text and textLength keep what the
    // application had in them. Only nativeError has been in the twin's hands.
    if (rc != SQL_SUCCESS) return rc;
    if (sqlState != nullptr) {
      // Six units are the five characters of a SQLSTATE and its terminator. The application's
      // buffer has no length argument, so it must hold all six.
      for (int i = 0; i < 6; ++i) sqlState[i] = static_cast<SQLCHAR>(state[i]);
    }
    const odbctext::Put put =
        odbctext::putNarrow(whole, reinterpret_cast<char*>(text), static_cast<std::size_t>(bufferLength));
    // The length is that of the whole text and not of the part written, so an application that was
    // cut short can size its next buffer from it.
    if (textLength != nullptr) *textLength = clampLength(put.fullUnits);
    return SQLRETURN(put.truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
  });
}

SQLRETURN SQLGetDiagRecW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT recordNumber, SQLWCHAR* sqlState,
                         SQLINTEGER* nativeError, SQLWCHAR* text, SQLSMALLINT bufferLength,
                         SQLSMALLINT* textLength) noexcept {
  return odbcboundary::guarded("SQLGetDiagRecW", SQL_NULL_HANDLE, kKindNone, [&] {
    if (bufferLength < 0) return SQLRETURN{SQL_ERROR};
    wchar_t state[6] = {};
    std::wstring whole;
    const SQLRETURN rc = wideRecord(handleType, handle, recordNumber, state, nativeError, whole);
    if (rc != SQL_SUCCESS) return rc;
    if (sqlState != nullptr) {
      for (int i = 0; i < 6; ++i) sqlState[i] = static_cast<SQLWCHAR>(state[i]);
    }
    // The buffer length of this function counts SQLWCHAR units and is passed on undivided.
    // SQLGetDiagFieldW gets bytes and has to divide.
    const odbctext::Put put = odbctext::putUtf16(whole, text, static_cast<std::size_t>(bufferLength));
    if (textLength != nullptr) *textLength = clampLength(put.fullUnits);
    return SQLRETURN(put.truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
  });
}

SQLRETURN SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT recordNumber,
                          SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                          SQLSMALLINT* length) noexcept {
  return odbcboundary::guarded("SQLGetDiagField", SQL_NULL_HANDLE, kKindNone, [&] {
    // Only text depends on the form. For any other field the twin writes straight into the
    // application's value, with its length arguments untouched.
    if (!ERROR_LIST_INFO::isTextField(identifier)) {
      return cow_SQLGetDiagField(handleType, handle, recordNumber, identifier, value, bufferLength, length);
    }
    std::wstring whole;
    const SQLRETURN rc = wideField(handleType, handle, recordNumber, identifier, whole);
    if (rc != SQL_SUCCESS) {
      // Only SQL_ERROR sets the length to zero. SQL_NO_DATA and SQL_INVALID_HANDLE leave it as it
      // was.
      if (rc == SQL_ERROR && length != nullptr) *length = 0;
      return rc;
    }
    // A negative length counts as no room here, where SQLGetDiagRec answers SQL_ERROR for it.
    const std::size_t capacity = bufferLength > 0 ? static_cast<std::size_t>(bufferLength) : 0;
    const odbctext::Put put = odbctext::putNarrow(whole, static_cast<char*>(value), capacity);
    if (length != nullptr) *length = clampLength(put.fullUnits);
    return SQLRETURN(put.truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
  });
}

SQLRETURN SQLGetDiagFieldW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT recordNumber,
                           SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                           SQLSMALLINT* length) noexcept {
  return odbcboundary::guarded("SQLGetDiagFieldW", SQL_NULL_HANDLE, kKindNone, [&] {
    if (!ERROR_LIST_INFO::isTextField(identifier)) {
      return cow_SQLGetDiagField(handleType, handle, recordNumber, identifier, value, bufferLength, length);
    }
    std::wstring whole;
    const SQLRETURN rc = wideField(handleType, handle, recordNumber, identifier, whole);
    if (rc != SQL_SUCCESS) {
      if (rc == SQL_ERROR && length != nullptr) *length = 0;
      return rc;
    }
    // The application gives bytes, and an odd one left over is dropped: 21 bytes are room for 10
    // units of 2 bytes.
    const std::size_t capacity = bufferLength > 0 ? static_cast<std::size_t>(bufferLength) / sizeof(SQLWCHAR) : 0;
    const odbctext::Put put = odbctext::putUtf16(whole, static_cast<SQLWCHAR*>(value), capacity);
    // The length goes back in bytes, so 12 units are reported as 24. The product is formed in
    // size_t and capped afterwards, so it cannot wrap on the way.
    if (length != nullptr) *length = clampLength(put.fullUnits * sizeof(SQLWCHAR));
    return SQLRETURN(put.truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
  });
}

}  // namespace odbcapi
