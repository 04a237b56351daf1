// The entry points of binding, fetching and describing result columns.
#include <string>
#include <vector>

#include "frame/odbc_entry.hpp"
#include "api/odbcapi_argtrace.hpp"
#include "api/odbcapi_fetch.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctext.hpp"

namespace odbcapi {
namespace {

// The unit in which the application's text buffer is written. It also decides how buffer lengths
// are converted between units and bytes.
enum class Form { Wide, Narrow, Utf16 };

// Decides which output of colAttribute is used: a listed field goes to the text buffer, any other
// to the number. A new text field must be added here, or its text is never fetched.
// SQL_COLUMN_NAME stands beside SQL_DESC_NAME because the ODBC 2 identifier has a value of its
// own.
bool isStringField(SQLUSMALLINT field) {
  switch (field) {
    case SQL_DESC_TYPE_NAME: case SQL_DESC_TABLE_NAME: case SQL_DESC_SCHEMA_NAME: case SQL_DESC_CATALOG_NAME:
    case SQL_DESC_LABEL: case SQL_DESC_BASE_COLUMN_NAME: case SQL_DESC_BASE_TABLE_NAME:
    case SQL_DESC_LITERAL_PREFIX: case SQL_DESC_LITERAL_SUFFIX: case SQL_DESC_LOCAL_TYPE_NAME: case SQL_DESC_NAME:
    case SQL_COLUMN_NAME:
      return true;
    default:
      return false;
  }
}

// A whole wide text into the caller's buffer of `bytes` bytes in the form's
// unit; 30002 stored when it was cut. The text's full length in the form's unit.
std::size_t putForm(Form form, const std::wstring& whole, void* buffer, std::size_t bytes, ERROR_LIST_INFO& list) {
  odbctext::Put put;
  if (form == Form::Narrow) {
    // A null buffer gets a capacity of zero whatever length came with it, so the call only
    // measures the text.
    put = odbctext::putNarrow(whole, static_cast<char*>(buffer), buffer != nullptr ? bytes : 0);
  } else if (form == Form::Utf16) {
    // Bytes become whole units and a remainder is dropped: 9 bytes are room for 4 units, one of
    // them the terminator's.
    put = odbctext::putUtf16(whole, static_cast<SQLWCHAR*>(buffer), buffer != nullptr ? bytes / sizeof(SQLWCHAR) : 0);
  } else {
    put = odbctext::putWide(whole, static_cast<wchar_t*>(buffer), buffer != nullptr ? bytes / sizeof(wchar_t) : 0);
  }
  // An application that passes no buffer is only asking for the length, so it gets no truncation
  // warning.
  if (buffer != nullptr && put.truncated) list.vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
  return put.fullUnits;
}

// Bytes per unit of the form. describeCol uses it to turn a capacity in characters into bytes,
// colAttribute to turn a length in units into bytes.
std::size_t unitOf(Form form) {
  return form == Form::Narrow ? 1 : form == Form::Utf16 ? sizeof(SQLWCHAR) : sizeof(wchar_t);
}

// Shared body of the three SQLDescribeCol forms. The statement describes the column in wide text
// and local variables, and the application's pointers, each of which may be null, are written only
// once that has succeeded.
SQLRETURN describeCol(const char* name, Form form, SQLHSTMT stmt, SQLUSMALLINT column, void* nameBuffer,
                      SQLSMALLINT bufferLength, SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size,
                      SQLSMALLINT* digits, SQLSMALLINT* nullable) {
  return odbcentry::call(name, stmt, kKindStmt, [&](odbcObject& object) -> unsigned int {
    auto& s = static_cast<STATEMENT_INFO&>(object);
    // The check stands before the multiplication below, where a negative length cast to size_t
    // would become a huge capacity. It applies even when no name buffer is given.
    if (bufferLength < 0) {
      return s.errList.fail(odbcmsg::kInvalidBufferLength, static_cast<long>(bufferLength));
    }
    short length = 0, t = 0, d = 0, n = 0;
    SQLULEN z = 0;
    // Room for the longest name a column record holds plus the terminator, so the only cut that
    // can matter is the one made for the application's buffer.
    wchar_t whole[COLUMN_INFO::kNameChars + 1] = {};
    const unsigned int rc = s.describeCol(column, whole, static_cast<short>(COLUMN_INFO::kNameChars + 1), length, t,
                                          z, d, n);
    // Any code but zero ends the call, a warning included, and leaves all outputs untouched.
    // colAttribute lets warnings through.
    if (rc != 0) return rc;
    // The application counts characters here while putForm takes bytes. A UTF-16 buffer of 10
    // characters is passed as 20 bytes, which putForm divides back into 10 units.
    const std::size_t full =
        putForm(form, std::wstring(whole, static_cast<std::size_t>(length)), nameBuffer,
                static_cast<std::size_t>(bufferLength) * unitOf(form), s.errList);
    // The length is in units of the form, without a conversion to bytes, and is that of the whole
    // name even when the copy was cut.
    if (nameLength != nullptr) *nameLength = static_cast<SQLSMALLINT>(full);
    if (type != nullptr) *type = t;
    if (size != nullptr) *size = z;
    if (digits != nullptr) *digits = d;
    if (nullable != nullptr) *nullable = n;
    // A cut name is still answered with zero. The truncation is recorded by the warning putForm
    // stored in the statement's list.
    return 0;
  });
}

// Shared body of the three SQLColAttribute forms. A number field is answered by the statement
// directly, while a text field is fetched whole in wide characters and then converted. Lengths are
// in bytes on both sides, unlike describeCol.
SQLRETURN colAttribute(const char* name, Form form, SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field,
                       SQLPOINTER text, SQLSMALLINT bufferLength, SQLSMALLINT* stringLength, SQLLEN* number) {
  return odbcentry::call(name, stmt, kKindStmt, [&](odbcObject& object) -> unsigned int {
    auto& s = static_cast<STATEMENT_INFO&>(object);
    short length = 0;
    // Without text the form plays no part, so the statement gets no buffer and writes the number
    // itself. The string length is passed on only if the result is zero.
    if (!isStringField(field)) {
      const unsigned int rc = s.colAttribute(column, field, nullptr, 0, length, number);
      if (stringLength != nullptr && rc == 0) *stringLength = length;
      return rc;
    }
    // A negative length is an error only when there is a buffer to fill. With a null buffer it is
    // read as zero further down, and the call still reports the length.
    if (text != nullptr && bufferLength < 0) {
      return s.errList.fail(odbcmsg::kInvalidBufferLength, static_cast<long>(bufferLength));
    }
    // The whole text first (every text field fits in this), then in the form's unit.
    std::vector<wchar_t> whole(1040, L'\0');
    // The size is given in bytes, 4160 for 1040 characters of 4 bytes. The null pointer at the end
    // means that a text field leaves the application's number untouched.
    const unsigned int rc = s.colAttribute(column, field, whole.data(),
                                           static_cast<long>(whole.size() * sizeof(wchar_t)), length, nullptr);
    // A warning does not stop the call, as the text that came with it is still delivered.
    if (rc != 0 && !odbcmsg::isWarning(rc)) return rc;
    // The length comes back in bytes, so 48 bytes are 12 characters. A negative one is read as an
    // empty text, because the cast to size_t would otherwise make it enormous.
    const std::size_t chars = static_cast<std::size_t>(length < 0 ? 0 : length) / sizeof(wchar_t);
    const std::size_t full = putForm(form, std::wstring(whole.data(), chars), text,
                                     static_cast<std::size_t>(bufferLength < 0 ? 0 : bufferLength), s.errList);
    // Units go back to bytes: a 12-letter ASCII name is reported as 12 in the narrow form, 24 in
    // UTF-16 and 48 in the wide form.
    if (stringLength != nullptr) *stringLength = static_cast<SQLSMALLINT>(full * unitOf(form));
    return 0;
  });
}

}  // namespace

SQLRETURN SQLBindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT targetType, SQLPOINTER target,
                     SQLLEN bufferLength, SQLLEN* indicator) noexcept {
  static const char* const kName = "odbcapi.SQLBindCol";
  // The outer guard covers the tracing, which happens before the entry call, so the arguments of a
  // call refused there are traced too.
  return odbcboundary::guarded(kName, stmt, kKindStmt, [&] {
    odbcargtrace::pointer("> hstmt: ", static_cast<const void*>(stmt));
    odbcargtrace::number("> ColumnNumber: ", column);
    odbcargtrace::cType("> TargetType: ", targetType);
    odbcargtrace::pointer("> TargetValuePtr: ", static_cast<const void*>(target));
    odbcargtrace::number("> BufferLength: ", static_cast<long long>(bufferLength));
    odbcargtrace::pointer("> StrLen_or_IndPtr: ", static_cast<const void*>(indicator));
    return odbcentry::call(kName, stmt, kKindStmt, [&](odbcObject& object) -> unsigned int {
      auto& s = static_cast<STATEMENT_INFO&>(object);
      // The length is refused whatever the target type is, where SQLBindParameter refuses it only
      // for character and binary types.
      if (bufferLength < 0) {
        return s.errList.fail(odbcmsg::kInvalidBufferLength, static_cast<long>(bufferLength));
      }
      // The binding is kept in the application's row descriptor, and the column count of the
      // result goes along with it. Errors land in the statement's list. In ODBC the target and
      // indicator are written by later fetches, so they must outlive this call.
      return s.ard().bindCol(column, targetType, target, static_cast<long>(bufferLength),
                             reinterpret_cast<long*>(indicator), static_cast<unsigned long>(s.ird().records.count),
                             s.errList);
    }, odbcentry::Cancel::kNever);
  });
}

SQLRETURN SQLFetch(SQLHSTMT stmt) noexcept {
  return odbcentry::call("odbcapi.SQLFetch", stmt, kKindStmt, [&](odbcObject& object) {
    // The same path as SQLFetchScroll, with the next rowset as orientation and an offset that has
    // no meaning for it.
    return static_cast<STATEMENT_INFO&>(object).fetchScroll(SQL_FETCH_NEXT, 0);
  });
}

SQLRETURN SQLFetchScroll(SQLHSTMT stmt, SQLSMALLINT orientation, SQLLEN offset) noexcept {
  return odbcentry::call("odbcapi.SQLFetchScroll", stmt, kKindStmt, [&](odbcObject& object) {
    // The orientation is signed in this function and unsigned in fetchScroll, so a negative value
    // arrives as a large one: -1 becomes 65535.
    return static_cast<STATEMENT_INFO&>(object).fetchScroll(static_cast<std::uint16_t>(orientation),
                                                             static_cast<long>(offset));
  });
}

SQLRETURN SQLExtendedFetch(SQLHSTMT stmt, SQLUSMALLINT orientation, SQLLEN offset, SQLULEN* rowCount,
                           SQLUSMALLINT* rowStatus) noexcept {
  return odbcentry::call("odbcapi.SQLExtendedFetch", stmt, kKindStmt, [&](odbcObject& object) {
    // Row count and row status come from the call's own arguments here, which is why this does not
    // go through fetchScroll.
    return static_cast<STATEMENT_INFO&>(object).extendedFetch(orientation, static_cast<long>(offset), rowCount,
                                                               rowStatus);
  });
}

SQLRETURN SQLGetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT targetType, SQLPOINTER target,
                     SQLLEN bufferLength, SQLLEN* indicator) noexcept {
  return odbcentry::call("odbcapi.SQLGetData", stmt, kKindStmt, [&](odbcObject& object) {
    // No argument is checked at this level. A negative buffer length or a null target reaches
    // odbcGetData as given.
    return static_cast<STATEMENT_INFO&>(object).odbcGetData(column, targetType, static_cast<char*>(target),
                                                             static_cast<long>(bufferLength),
                                                             reinterpret_cast<long*>(indicator));
  });
}

SQLRETURN cow_SQLDescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, wchar_t* name, SQLSMALLINT bufferLength,
                             SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                             SQLSMALLINT* nullable) noexcept {
  // The three forms differ only in the name they trace and in the unit of the name. Their buffer
  // length counts characters, which describeCol scales by that unit.
  return describeCol("odbcapi.cow_SQLDescribeCol", Form::Wide, stmt, column, name, bufferLength, nameLength, type,
                     size, digits, nullable);
}
SQLRETURN SQLDescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT bufferLength,
                         SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                         SQLSMALLINT* nullable) noexcept {
  return describeCol("odbcapi.SQLDescribeCol", Form::Narrow, stmt, column, name, bufferLength, nameLength, type,
                     size, digits, nullable);
}
SQLRETURN SQLDescribeColW(SQLHSTMT stmt, SQLUSMALLINT column, SQLWCHAR* name, SQLSMALLINT bufferLength,
                          SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                          SQLSMALLINT* nullable) noexcept {
  return describeCol("odbcapi.SQLDescribeColW", Form::Utf16, stmt, column, name, bufferLength, nameLength, type,
                     size, digits, nullable);
}

SQLRETURN cow_SQLColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                              SQLSMALLINT bufferLength, SQLSMALLINT* stringLength, SQLLEN* number) noexcept {
  // In all three forms the buffer length is in bytes, so it goes to colAttribute without scaling.
  return colAttribute("odbcapi.cow_SQLColAttribute", Form::Wide, stmt, column, field, text, bufferLength,
                      stringLength, number);
}
SQLRETURN SQLColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                          SQLSMALLINT bufferLength, SQLSMALLINT* stringLength, SQLLEN* number) noexcept {
  return colAttribute("odbcapi.SQLColAttribute", Form::Narrow, stmt, column, field, text, bufferLength,
                      stringLength, number);
}
SQLRETURN SQLColAttributeW(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                           SQLSMALLINT bufferLength, SQLSMALLINT* stringLength, SQLLEN* number) noexcept {
  return colAttribute("odbcapi.SQLColAttributeW", Form::Utf16, stmt, column, field, text, bufferLength,
                      stringLength, number);
}

}  // namespace odbcapi
