// SQLGetInfo: the answer to one information type, from the driver's table
// or, for the types whose answer depends on the connection, from its
// keywords, attributes, host link and system object; and the wide twin's
// copy of that answer into the application's buffer.
#include <algorithm>
#include <cstring>
#include <cwchar>

#include "connection/odbcconn.hpp"
#include "catalog/odbcinfo.hpp"
#include "catalog/odbcinfo_table.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctext.hpp"
#include "frame/odbctrcd.hpp"
#include "tqzco.h"

namespace odbcinfo {

namespace {

using Kind = InfoValue::Kind;

// Sets kind and number together, because getInfo decides from kind how many bytes of number to
// hand out.
void number(InfoValue& out, Kind kind, std::uint32_t value) {
  out.kind = kind;
  out.number = value;
}

// The types the open connection answers: what its connect established (the
// names, the host's version, what its keywords chose). Without one there is
// nothing true to answer, and the last connection's values are not this
// one's.
bool needsOpenConnection(std::uint32_t type) {
  switch (type) {
    case SQL_DATA_SOURCE_NAME: case SQL_SERVER_NAME: case SQL_DATABASE_NAME: case SQL_DBMS_VER:
    case SQL_USER_NAME: case SQL_DATA_SOURCE_READ_ONLY: case SQL_IDENTIFIER_CASE: case SQL_IDENTIFIER_QUOTE_CHAR:
    case SQL_MAX_CATALOG_NAME_LEN: case SQL_CATALOG_NAME_SEPARATOR: case SQL_MAX_STATEMENT_LEN:
    case SQL_STATIC_CURSOR_ATTRIBUTES1: case SQL_STATIC_CURSOR_ATTRIBUTES2:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Answers one type into out. The type must be in the driver's table even when the switch computes
// its answer; the connection check follows, then the switch, and the table's own value serves the
// rest. Errors are posted to the connection and returned.
unsigned int infoValue(CONNECT_INFO& c, std::uint32_t type, InfoValue& out) {
  if (odbctrace::on()) {
    PiSvTrcData::ScopedRecord record(dTraceODBC);
    record << "Option requested: " << toDec(type) << std::endl;
  }
  std::size_t index = 0;
  if (!infoRow(type, index)) {
    return c.errList.fail(odbcmsg::kInvalidInfoType);
  }
  if (needsOpenConnection(type) && c.connState != CONNECT_INFO::kConnected) {
    return c.errList.fail(odbcmsg::kConnectionNotOpen);
  }
  // Text is the starting assumption, so a case that returns early without a value answers with an
  // empty string, and number() overrides the kind where needed.
  out.kind = Kind::kText;
  out.text.clear();
  switch (type) {
    case SQL_DATA_SOURCE_NAME:
      // The whole name: only the application's buffer may cut it.
      out.text = odbctext::toWide(c.dataSourceName);
      return 0;
    case SQL_SERVER_NAME: {
      // Without a system object the answer is an empty name, not an error.
      if (c.systemHandle == 0) return 0;
      wchar_t name[64] = {};
      unsigned long length = 255;
      if (const unsigned int rc = tqzCO_GetSystemNameW(c.systemHandle, name, &length); rc != 0) {
        return c.errList.fail(rc);
      }
      out.text.assign(name, wcsnlen(name, 63));
      return 0;
    }
    case SQL_DATABASE_NAME:
      out.text = c.databaseName;
      return 0;
    case SQL_DBMS_VER:
      out.text = odbctext::toWide(c.dbmsVersion);
      return 0;
    case SQL_USER_NAME: {
      if (c.systemHandle == 0) return 0;
      wchar_t user[TQZCO_USERID_SIZE + 1] = {};
      if (const unsigned int rc = tqzCO_GetUserIDPasswordW(c.systemHandle, user, nullptr); rc != 0) {
        return c.errList.fail(rc);
      }
      // The array is zeroed and one element longer than the limit, so the length found stays
      // within it even for an ID of full size.
      out.text.assign(user, wcsnlen(user, TQZCO_USERID_SIZE));
      return 0;
    }
    case SQL_CURSOR_COMMIT_BEHAVIOR:
    case SQL_CURSOR_ROLLBACK_BEHAVIOR:
      // Commit and rollback share one answer: cursors survive both when cursorHold is 1, otherwise
      // they are closed and their statements must be prepared again.
      number(out, Kind::kNumber16, c.cursorHold == 1 ? SQL_CB_PRESERVE : SQL_CB_DELETE);
      return 0;
    case SQL_DATA_SOURCE_READ_ONLY:
      // connState records what the connect achieved, while isConnected() is asked now. A link lost
      // in between is reported as a communication error instead of a stale answer.
      if (c.connState >= CONNECT_INFO::kConnected && !c.isConnected()) {
        return c.errList.fail(odbcmsg::kCommunicationError);
      }
      out.text = c.opt.CONNTYPE != 0 ? L"Y" : L"N";
      return 0;
    case SQL_IDENTIFIER_CASE:
      number(out, Kind::kNumber16, (c.opt.DEBUG & 0x02) ? SQL_IC_MIXED : SQL_IC_UPPER);
      return 0;
    case SQL_IDENTIFIER_QUOTE_CHAR:
      // A blank under DELIMITNAMES 1: applications that quote names
      // themselves then leave the driver's delimiting alone.
      out.text = c.opt.DELIMITNAMES == 1 ? L" " : L"\"";
      return 0;
    case SQL_MAX_COLUMN_NAME_LEN:
    case SQL_MAX_CURSOR_NAME_LEN:
      number(out, Kind::kNumber16, 128);
      return 0;
    case SQL_MAX_CATALOG_NAME_LEN:
      // DEBUG bit 0x08 changes the answer to 0, which in ODBC means no limit or an unknown one.
      number(out, Kind::kNumber16, (c.opt.DEBUG & 0x08) ? 0 : 18);
      return 0;
    case SQL_CATALOG_NAME_SEPARATOR:
      // Follows the naming option, as the catalog texts do: a slash for NAM 1, a dot otherwise.
      out.text = c.opt.NAM == 1 ? L"/" : L".";
      return 0;
    case SQL_CATALOG_TERM:
      out.text = L"Database";
      return 0;
    case SQL_STRING_FUNCTIONS:
      number(out, Kind::kNumber32, 0xFEFFFF);
      return 0;
    case SQL_TIMEDATE_FUNCTIONS:
      number(out, Kind::kNumber32, 0x1FFFFF);
      return 0;
    case SQL_ORDER_BY_COLUMNS_IN_SELECT:
      out.text = L"N";
      return 0;
    case SQL_CATALOG_USAGE:
      number(out, Kind::kNumber32, 31);
      return 0;
    case SQL_MAX_STATEMENT_LEN:
      // The limit is halved when unicodeSql is set, so a limit of 65536 is reported as 32768.
      number(out, Kind::kNumber32, c.req.maxStatementLength >> (c.unicodeSql ? 1 : 0));
      return 0;
    case SQL_TIMEDATE_ADD_INTERVALS:
    case SQL_TIMEDATE_DIFF_INTERVALS:
      number(out, Kind::kNumber32, 511);
      return 0;
    case SQL_OJ_CAPABILITIES:
      number(out, Kind::kNumber32, 123);
      return 0;
    case SQL_SQL92_NUMERIC_VALUE_FUNCTIONS:
      number(out, Kind::kNumber32, 63);
      return 0;
    case SQL_SQL92_ROW_VALUE_CONSTRUCTOR:
      number(out, Kind::kNumber32, 15);
      return 0;
    case SQL_STATIC_CURSOR_ATTRIBUTES1:
    case SQL_STATIC_CURSOR_ATTRIBUTES2: {
      // DEBUG bit 0x20 reports the dynamic cursor's attributes instead.
      const std::size_t row = (c.opt.DEBUG & 0x20) ? (type == SQL_STATIC_CURSOR_ATTRIBUTES1 ? 144 : 145) : index;
      // Rows 144 and 145 are fixed positions in getinfotable, so a row inserted before them means
      // changing these numbers.
      number(out, Kind::kNumber32, getinfotable[row].number);
      return 0;
    }
    case SQL_CATALOG_NAME:
      out.text = L"Y";
      return 0;
    default:
      break;
  }
  const InfoRow& row = getinfotable[index];
  switch (row.kind) {
    case kText:
      // For a text row, number holds the length in bytes, so it is divided to get characters.
      out.text.assign(row.text, row.number / sizeof(wchar_t));
      return 0;
    case kNumber32:
      number(out, Kind::kNumber32, row.number);
      return 0;
    case kNumber16:
      number(out, Kind::kNumber16, row.number);
      return 0;
    default:
      return c.errList.fail(odbcmsg::kInvalidInfoType);
  }
}

// Fetches the answer with infoValue and copies it out by kind. Numbers ignore bufferLength, as
// ODBC specifies; text is checked against it, cut if needed and always given a terminator when one
// fits. lengthOut and buffer may both be null.
unsigned int getInfo(CONNECT_INFO& c, std::uint32_t type, void* buffer, std::uint32_t bufferLength,
                     SQLSMALLINT* lengthOut) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcinfo.getInfo");
  InfoValue value;
  if ((rc = infoValue(c, type, value)) != 0) return rc;
  SQLSMALLINT scratch = 0;
  if (lengthOut == nullptr) lengthOut = &scratch;
  switch (value.kind) {
    case Kind::kNumber32:
      *lengthOut = 4;
      // memcpy is used because nothing guarantees that the application's buffer is aligned for an
      // integer.
      if (buffer != nullptr) std::memcpy(buffer, &value.number, 4);
      return rc;
    case Kind::kNumber16: {
      *lengthOut = 2;
      // Narrowed before the copy, so that the two bytes are the value itself whatever the
      // platform's byte order.
      const std::uint16_t n = static_cast<std::uint16_t>(value.number);
      if (buffer != nullptr) std::memcpy(buffer, &n, 2);
      return rc;
    }
    case Kind::kText:
      break;
  }
  // A negative application length arrives widened with its sign: it names
  // no buffer size at all, so nothing is written.
  if (bufferLength > 0x7FFFFFFFu) {
    return rc = c.errList.fail(odbcmsg::kInvalidBufferLength);
  }
  if (buffer == nullptr) bufferLength = 0;
  const std::size_t length = value.text.size() * sizeof(wchar_t);
  *lengthOut = static_cast<SQLSMALLINT>(length > 32767 ? 32767 : length);
  // A call without a buffer only asks for the length, so it ends here without a truncation
  // warning.
  if (buffer == nullptr) return rc;
  std::size_t copied = 0;
  if (bufferLength >= sizeof(wchar_t)) {
    // Keeps room for the terminator and rounds down to whole characters. With four-byte
    // characters, a buffer of 10 bytes and a longer text, 6 bytes remain, 4 are copied and the
    // terminator takes the next 4.
    copied = std::min<std::size_t>(length, bufferLength - sizeof(wchar_t)) / sizeof(wchar_t) * sizeof(wchar_t);
    std::memcpy(buffer, value.text.data(), copied);
    std::memset(static_cast<unsigned char*>(buffer) + copied, 0, sizeof(wchar_t));
  }
  // Also reached when the buffer cannot hold even a terminator and stays untouched. The warning
  // goes to the error list while rc stays 0, and lengthOut already tells the length before the
  // cut, up to 32767.
  if (copied < length) c.errList.vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
  return rc;
}

}  // namespace odbcinfo
