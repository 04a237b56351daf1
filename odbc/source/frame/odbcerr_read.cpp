// Reading diagnostics back: SQLGetDiagRec and SQLGetDiagField on wide text.
// Text is kept in the process code set and widened through it; lengths of
// field values are in bytes (4 a character).
#include <cstring>

#include "frame/odbcerr.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctext.hpp"

namespace {

// Returns null for a kind not listed. getDiagField then answers SQL_DIAG_DYNAMIC_FUNCTION with an
// empty string, while SQL_DIAG_DYNAMIC_FUNCTION_CODE still reports the number itself.
const char* dynamicFunctionText(std::int32_t kind) {
  switch (kind) {
    case 4: return "ALTER TABLE";
    case 7: return "CALL";
    case 19: return "DELETE WHERE";
    case 32: return "DROP TABLE";
    case 36: return "DROP VIEW";
    case 38: return "DYNAMIC DELETE CURSOR";
    case 48: return "GRANT";
    case 50: return "INSERT";
    case 59: return "REVOKE";
    case 77: return "CREATE TABLE";
    case 81: return "DYNAMIC UPDATE CURSOR";
    case 82: return "UPDATE WHERE";
    case 84: return "CREATE VIEW";
    case 85: return "SELECT CURSOR";
    case 205: return "MERGE";
    default: return nullptr;
  }
}

// A text value into a byte buffer of wide characters, terminated, cut on
// whole characters. Returns 0 or 30002.
unsigned int putTextField(const std::wstring& text, SQLPOINTER value, SQLLEN bufferLength, SQLLEN* length) {
  // The length is that of the whole text, without the terminator and before any cut, so a caller
  // can pass a null value first to size its buffer: "08S01" gives 20.
  if (length != nullptr) *length = static_cast<SQLLEN>(text.size() * sizeof(wchar_t));
  if (value == nullptr) return 0;
  // Rounds down to whole characters, so a 22-byte buffer counts as 5. A zero or negative length
  // becomes capacity 0 instead of wrapping to a huge unsigned number.
  const std::size_t capacity = bufferLength > 0 ? static_cast<std::size_t>(bufferLength) / sizeof(wchar_t) : 0;
  const odbctext::Put put = odbctext::putWide(text, static_cast<wchar_t*>(value), capacity);
  return put.truncated ? odbcmsg::kStringTruncated : 0;
}

// T fixes how many bytes are written, so callers name it explicitly. No buffer length is checked:
// value must have room for a whole T, though memcpy lets it be unaligned.
template <class T>
void putNumber(SQLPOINTER value, SQLLEN* length, T number) {
  if (value != nullptr) std::memcpy(value, &number, sizeof number);
  if (length != nullptr) *length = sizeof number;
}

// The cast to unsigned char keeps a byte above 127 from widening to a negative or huge character.
std::wstring ascii(const char* text) {
  std::wstring out;
  for (; *text != '\0'; ++text) out.push_back(static_cast<unsigned char>(*text));
  return out;
}

}  // namespace

std::wstring ERROR_LIST_INFO::wideText(const ERROR_INFO& rec) const { return odbctext::toWide(rec.text, rec.textLength); }

// getDiagField looks up a record only for these identifiers. A case there that reads rec must be
// listed here, or it would dereference null.
bool ERROR_LIST_INFO::isRecordField(SQLSMALLINT identifier) {
  switch (identifier) {
    case SQL_DIAG_SQLSTATE:
    case SQL_DIAG_NATIVE:
    case SQL_DIAG_MESSAGE_TEXT:
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME:
    case SQL_DIAG_ROW_NUMBER:
    case SQL_DIAG_COLUMN_NUMBER:
      return true;
    default:
      return false;
  }
}

// These are the identifiers getDiagField answers through putTextField; a text field added there
// belongs here too.
bool ERROR_LIST_INFO::isTextField(SQLSMALLINT identifier) {
  switch (identifier) {
    case SQL_DIAG_SQLSTATE:
    case SQL_DIAG_MESSAGE_TEXT:
    case SQL_DIAG_DYNAMIC_FUNCTION:
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME:
      return true;
    default:
      return false;
  }
}

// False means either that the text fitted or that record n does not exist. In the second case no
// output is touched, so the caller must check for the record separately. Capacity counts wide
// characters, not bytes as in getDiagField.
bool ERROR_LIST_INFO::getDiagRec(int n, wchar_t* state, SQLINTEGER* native, wchar_t* text, std::size_t capacity,
                                 std::size_t* textLength) const {
  const ERROR_INFO* rec = record(n);
  if (rec == nullptr) return false;
  if (state != nullptr) {
    for (std::size_t i = 0; i < 5; ++i) state[i] = static_cast<unsigned char>(rec->sqlState[i]);
    // state needs room for six wide characters, five plus this terminator.
    state[5] = L'\0';
  }
  if (native != nullptr) *native = rec->nativeError;
  const odbctext::Put put = odbctext::putWide(wideText(*rec), text, capacity);
  if (textLength != nullptr) *textLength = put.fullUnits;
  return put.truncated;
}

unsigned int ERROR_LIST_INFO::getDiagField(int n, SQLSMALLINT identifier, SQLPOINTER value, SQLLEN bufferLength,
                                           SQLLEN* length) const {
  const ERROR_INFO* rec = isRecordField(identifier) ? record(n) : nullptr;
  // Record numbers run from 1 to count(). Header fields skip this test and ignore n, so they can
  // be read from an empty list.
  if (isRecordField(identifier) && rec == nullptr) return odbcmsg::kInvalidDescriptorIndex;
  // Dropping the hook when there is no statement lets the cases below test stmtHook alone before
  // dereferencing statement.
  const StatementHook* stmtHook = statement != nullptr ? statementHook : nullptr;
  switch (identifier) {
    case SQL_DIAG_RETURNCODE:
      putNumber<SQLRETURN>(value, length, static_cast<SQLRETURN>(returnCode));
      return 0;
    case SQL_DIAG_NUMBER:
      // Counts the extra records that hold second-level host text as well, so one stored error can
      // add several.
      putNumber<SQLINTEGER>(value, length, count());
      return 0;
    case SQL_DIAG_ROW_COUNT:
      // yesclear drops kRowCountKnown, so after a clear this gives -1 until the flag is set again.
      putNumber<SQLLEN>(value, length,
                        stmtHook != nullptr && (flags & kRowCountKnown) ? stmtHook->rowCount(*statement) : SQLLEN{-1});
      return 0;
    case SQL_DIAG_CURSOR_ROW_COUNT: {
      const SQLLEN rows = stmtHook != nullptr && (flags & kRowCountKnown) ? stmtHook->cursorRowCount(*statement)
                                                                          : SQLLEN{-1};
      putNumber<SQLLEN>(value, length, rows);
      return 0;
    }
    case SQL_DIAG_SQLSTATE:
      return putTextField(ascii(rec->sqlState), value, bufferLength, length);
    case SQL_DIAG_NATIVE:
      putNumber<SQLINTEGER>(value, length, rec->nativeError);
      return 0;
    case SQL_DIAG_MESSAGE_TEXT:
      return putTextField(wideText(*rec), value, bufferLength, length);
    case SQL_DIAG_DYNAMIC_FUNCTION: {
      const char* name = stmtHook != nullptr ? dynamicFunctionText(stmtHook->statementKind(*statement)) : nullptr;
      if (name == nullptr) {
        // The empty string is written only if one whole wide character fits.
        if (value != nullptr && bufferLength >= static_cast<SQLLEN>(sizeof(wchar_t))) {
          *static_cast<wchar_t*>(value) = L'\0';
        }
        if (length != nullptr) *length = 0;
        return odbcmsg::kInvalidDescriptorIndex;
      }
      return putTextField(ascii(name), value, bufferLength, length);
    }
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
      // "IM002" gives ODBC 3.0 and "08S01" gives ISO 9075; class and subclass share the answer.
      return putTextField(rec->sqlState[0] == 'I' ? L"ODBC 3.0" : L"ISO 9075", value, bufferLength, length);
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME: {
      // Without a connection the name stays empty and the call still succeeds, with length 0.
      std::wstring name;
      if (connection != nullptr && connectionHook != nullptr) {
        const bool dsn = identifier == SQL_DIAG_CONNECTION_NAME;
        name = odbctext::toWide(dsn ? connectionHook->dataSourceName(*connection)
                                    : connectionHook->systemName(*connection));
        const std::size_t limit = dsn ? 32 : 255;
        // Cut before the length is taken, so a 40-character data source name reports 128 bytes,
        // and this cut alone is not signalled as truncation.
        if (name.size() > limit) name.resize(limit);
      }
      return putTextField(name, value, bufferLength, length);
    }
    case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
      putNumber<SQLINTEGER>(value, length, stmtHook != nullptr ? stmtHook->statementKind(*statement) : 0);
      return 0;
    case SQL_DIAG_ROW_NUMBER:
      putNumber<SQLLEN>(value, length, rec->hasRow ? static_cast<SQLLEN>(rec->rowNumber) : SQLLEN{-1});
      return 0;
    case SQL_DIAG_COLUMN_NUMBER:
      // kNoColumn is an internal marker and must be turned into -1 before it reaches the
      // application.
      putNumber<SQLINTEGER>(value, length,
                            rec->columnNumber == ERROR_INFO::kNoColumn ? SQLINTEGER{-1}
                                                                       : static_cast<SQLINTEGER>(rec->columnNumber));
      return 0;
    default:
      return odbcmsg::kInvalidDescriptorIndex;
  }
}
