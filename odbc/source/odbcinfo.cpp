// SQLGetInfo, first part: the information types the driver manager and the
// usual clients ask for when they connect. Other valid types are refused as
// not supported (HYC00) for now.
#include <algorithm>
#include <cstring>

#include "odbcconn.hpp"
#include "odbcmsgids.hpp"
#include "odbctext.hpp"
#include "odbctrcd.hpp"
#include "tqzco.h"

namespace {

using Kind = CONNECT_INFO::InfoValue::Kind;

// Text is null in a numeric row, and number is unused in a text row.
struct FixedRow {
  std::uint16_t type;
  Kind kind;
  std::uint32_t number;
  const wchar_t* text;
};

// Fixed answers, by information type.
const FixedRow kFixed[] = {
    {SQL_MAX_DRIVER_CONNECTIONS, Kind::kNumber16, 0, nullptr},
    {SQL_MAX_CONCURRENT_ACTIVITIES, Kind::kNumber16, 0, nullptr},
    {SQL_DRIVER_NAME, Kind::kText, 0, L"libtqzodbc.so"},
    {SQL_DRIVER_VER, Kind::kText, 0, L"07.01.027"},
    {SQL_DBMS_NAME, Kind::kText, 0, L"Strada/Velk SQL"},
    {SQL_MAX_SCHEMA_NAME_LEN, Kind::kNumber16, 130, nullptr},
    {SQL_MAX_PROCEDURE_NAME_LEN, Kind::kNumber16, 128, nullptr},
    {SQL_MAX_TABLE_NAME_LEN, Kind::kNumber16, 128, nullptr},
    {SQL_TXN_CAPABLE, Kind::kNumber16, 2, nullptr},
    {SQL_DEFAULT_TXN_ISOLATION, Kind::kNumber32, 1, nullptr},
    {SQL_TXN_ISOLATION_OPTION, Kind::kNumber32, 15, nullptr},
    {SQL_DRIVER_ODBC_VER, Kind::kText, 0, L"03.51"},
    {SQL_GETDATA_EXTENSIONS, Kind::kNumber32, 3, nullptr},
    {SQL_MAX_USER_NAME_LEN, Kind::kNumber16, 10, nullptr},
    {SQL_MAX_IDENTIFIER_LEN, Kind::kNumber16, 18, nullptr},
};

// Whether the information type has a row of the driver's table.
bool isInfoType(std::uint32_t type) {
  // Separates a type that is invalid from one that is merely not answered: 173 is refused with
  // kInvalidInfoType, while a type inside these ranges without an answer gets kNotSupported.
  return type <= 172 || type == 1750 || (type >= 10000 && type <= 10005) || type == 10021 || type == 10022;
}

}  // namespace

// Looks in the fixed table first and turns to the switch only for answers that depend on the
// connection. A type with a row in kFixed therefore never reaches the switch.
unsigned int CONNECT_INFO::infoValue(std::uint32_t type, InfoValue& out) {
  if (odbctrace::on()) {
    PiSvTrcData::ScopedRecord record(dTraceODBC);
    record << "Option requested: " << toDec(type) << std::endl;
  }
  if (!isInfoType(type)) {
    errList.vstoreError(odbcmsg::kInvalidInfoType);
    return odbcmsg::kInvalidInfoType;
  }
  for (const FixedRow& row : kFixed) {
    if (row.type != type) continue;
    out.kind = row.kind;
    out.number = row.number;
    if (row.text != nullptr) out.text = row.text;
    return 0;
  }
  // Text is the preset kind, so a case that returns early hands out an empty string; the numeric
  // cases set their own kind.
  out.kind = Kind::kText;
  switch (type) {
    case SQL_DATA_SOURCE_NAME:
      out.text = odbctext::toWide(dataSourceName.substr(0, 32));
      return 0;
    case SQL_SERVER_NAME: {
      // Without a system handle the name is empty and the call still succeeds.
      if (systemHandle == 0) return 0;
      wchar_t name[64] = {};
      unsigned long length = 255;
      const unsigned int rc = tqzCO_GetSystemNameW(systemHandle, name, &length);
      if (rc != 0) {
        // The error is recorded but 0 is returned, so getInfo goes on with an empty name.
        errList.vstoreError(rc);
        return 0;
      }
      out.text = name;
      return 0;
    }
    case SQL_DATABASE_NAME:
      out.text = databaseName;
      return 0;
    case SQL_DBMS_VER:
      out.text = odbctext::toWide(dbmsVersion);
      return 0;
    case SQL_USER_NAME:
      out.text = userID;
      return 0;
    case SQL_CURSOR_COMMIT_BEHAVIOR:
    case SQL_CURSOR_ROLLBACK_BEHAVIOR:
      out.kind = Kind::kNumber16;
      // Commit and rollback share one answer, which depends only on cursorHold.
      out.number = cursorHold == 1 ? SQL_CB_PRESERVE : SQL_CB_DELETE;
      return 0;
    case SQL_IDENTIFIER_CASE:
      out.kind = Kind::kNumber16;
      out.number = (opt.DEBUG & 0x02) ? SQL_IC_MIXED : SQL_IC_UPPER;
      return 0;
    case SQL_IDENTIFIER_QUOTE_CHAR:
      // In ODBC a blank here tells the application that quoted identifiers are not supported.
      out.text = opt.DELIMITNAMES == 1 ? L" " : L"\"";
      return 0;
    case SQL_MAX_COLUMN_NAME_LEN:
    case SQL_MAX_CURSOR_NAME_LEN:
      out.kind = Kind::kNumber16;
      out.number = 128;
      return 0;
    case SQL_MAX_CATALOG_NAME_LEN:
      out.kind = Kind::kNumber16;
      // The 18 agrees with the length Rebuild::fillInCatalogColData gives the catalog column.
      out.number = (opt.DEBUG & 0x08) ? 0 : 18;
      return 0;
    case SQL_CATALOG_NAME_SEPARATOR:
      out.text = opt.NAM == 1 ? L"/" : L".";
      return 0;
    case SQL_CATALOG_TERM:
      out.text = L"Database";
      return 0;
    default:
      errList.vstoreError(odbcmsg::kNotSupported);
      return odbcmsg::kNotSupported;
  }
}

// Fetches the value through infoValue and then copies it by kind. The two numeric kinds do not
// look at bufferLength, so a buffer given for them must hold 4 or 2 bytes.
unsigned int CONNECT_INFO::getInfo(std::uint32_t type, void* buffer, std::uint32_t bufferLength,
                                   SQLSMALLINT* lengthOut) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcinfo.getInfo");
  InfoValue value;
  if ((rc = infoValue(type, value)) != 0) return rc;
  SQLSMALLINT scratch = 0;
  // The scratch variable lets the code below store the length without testing for null each time.
  if (lengthOut == nullptr) lengthOut = &scratch;
  // A negative application length arrives widened with its sign: no room.
  if (buffer == nullptr || bufferLength > 0x7FFFFFFFu) bufferLength = 0;
  switch (value.kind) {
    case Kind::kNumber32:
      *lengthOut = 4;
      if (buffer != nullptr) std::memcpy(buffer, &value.number, 4);
      return rc;
    case Kind::kNumber16: {
      *lengthOut = 2;
      // Narrowed before the copy, because the first two bytes of the 32-bit number would be its
      // high half on a big-endian machine.
      const std::uint16_t n = static_cast<std::uint16_t>(value.number);
      if (buffer != nullptr) std::memcpy(buffer, &n, 2);
      return rc;
    }
    case Kind::kText:
      break;
  }
  // Lengths are in bytes and leave out the terminator. The full length is reported even when the
  // text is cut, up to the 32767 that SQLSMALLINT can hold.
  const std::size_t length = value.text.size() * sizeof(wchar_t);
  *lengthOut = static_cast<SQLSMALLINT>(length > 32767 ? 32767 : length);
  // A call without a buffer only asks for the length and gets no truncation warning.
  if (buffer == nullptr) return rc;
  std::size_t copied = 0;
  if (bufferLength >= sizeof(wchar_t)) {
    // Room for the terminator is kept and the rest rounded down to whole characters. With 4-byte
    // wchar_t, a text of 20 bytes and a buffer of 15 leave 11, of which 8 are used: two
    // characters, then the terminator.
    copied = std::min<std::size_t>(length, bufferLength - sizeof(wchar_t)) / sizeof(wchar_t) * sizeof(wchar_t);
    std::memcpy(buffer, value.text.data(), copied);
    std::memset(static_cast<unsigned char*>(buffer) + copied, 0, sizeof(wchar_t));
  }
  // A cut text is only a warning in the error list; rc stays 0. A buffer too small even for the
  // terminator is left untouched and warns as well, unless the text is empty.
  if (copied < length) errList.vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
  return rc;
}
