// What the application asks of a result column (SQLDescribeCol,
// SQLColAttribute), answered from the implementation row descriptor.
#include <cstring>

#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace {

// Describes result columns to the application in two ways. describeCol reads the column record
// itself and returns name, type, size, digits and nullability together, while colAttribute fetches
// a single field through the descriptor's getField and widens or clamps it for the caller. Both
// record their errors in the statement's error list. Option and ODBC version mappings are applied
// in describeCol itself, step by step, so their order there matters.
constexpr std::int16_t kHostDecFloat = 996;

// For these types the column size is the precision; for the others describeCol takes it from
// getSQLLength.
bool sizeIsPrecision(SQLSMALLINT type) {
  switch (type) {
    case SQL_BIGINT: case SQL_NUMERIC: case SQL_DECIMAL: case SQL_INTEGER: case SQL_SMALLINT: case SQL_FLOAT:
    case SQL_REAL: case SQL_DOUBLE: case SQL_TYPE_DATE: case SQL_TYPE_TIME: case SQL_TYPE_TIMESTAMP:
      return true;
    default:
      return false;
  }
}

// Selects the fields colAttribute returns as a number. The rest take its text path, so a numeric
// field missing here would be written into the text buffer.
bool numericField(unsigned int field) {
  switch (field) {
    case 2: case 4: case 5: case 6: case 8: case 9: case 10: case 11: case 12: case 13: case 26: case 32: case 33:
    case 1001: case 1002: case 1003: case 1005: case 1006: case 1007: case 1008: case 1012: case 1013:
      return true;
    default:
      return false;
  }
}

template <class T>
void traceValue(const char* label, T value) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << label << toDec(value) << std::endl;
}

}  // namespace

unsigned int STATEMENT_INFO::describeCol(unsigned long column, wchar_t* name, short nameChars, short& nameLength,
                                         short& type, SQLULEN& size, short& digits, short& nullable) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcfetch.describeCol");
  // Column 0, the bookmark column in ODBC, is refused before any state is looked at.
  if (column == 0) {
    return rc = errList.fail(odbcmsg::kNotSupported);
  }
  if (state < kPrepared) {
    return rc = errList.fail(odbcmsg::kDescNotPrepared);
  }
  DESCRIPTOR_INFO& i = ird();
  if (column > i.records.count) {
    return rc = errList.fail(odbcmsg::kInvalidRecordNumber);
  }
  const COLUMN_INFO& r = i.records[column];
  const CONNECT_INFO::Options& opt = settings().opt;
  const std::wstring whole = r.nameText();
  // The full length is reported even when the copy below is cut, so the application can tell how
  // much room it needs.
  nameLength = static_cast<short>(whole.size());
  if (name != nullptr && nameChars > 0) {
    // One character is kept for the terminator. With nameChars 5, CUSTOMER is copied as CUST,
    // nameLength is 8 and a truncation warning is stored, while rc stays 0.
    const std::size_t room = static_cast<std::size_t>(nameChars) - 1;
    const std::size_t n = whole.size() < room ? whole.size() : room;
    std::wmemcpy(name, whole.data(), n);
    name[n] = L'\0';
    if (n < whole.size()) errList.vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
  } else if (name != nullptr && !whole.empty()) {
    errList.vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
  }
  if (settings().datalinkAsType && r.sqlType == 396) {
    type = -92;
  } else if (opt.EXTTYPE != 0) {
    type = r.getExtendedType();
  } else {
    type = r.type;
  }
  // Taken before the type is changed to character below, so a timestamp shown as SQL_CHAR keeps
  // its precision as its size.
  size = sizeIsPrecision(type) ? static_cast<SQLULEN>(r.precision) : static_cast<SQLULEN>(r.getSQLLength(type));
  if ((type == SQL_TYPE_DATE && (opt.DATETIMETOCHAR & 0x01)) || (type == SQL_TYPE_TIME && (opt.DATETIMETOCHAR & 0x02)) ||
      (type == SQL_TYPE_TIMESTAMP && (opt.DATETIMETOCHAR & 0x04))) {
    type = SQL_CHAR;
  }
  // Must come before the ODBC 2 mapping: a wide type that turns into a narrow one there is not
  // doubled. A size of 10 becomes 20.
  if (opt.GRAPHIC >= 2 && r.doubleByte && (type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_LONGVARCHAR)) {
    size *= 2;
  }
  if (!errList.odbcVersion3) {
    if (type == SQL_WLONGVARCHAR) type = SQL_LONGVARCHAR;
    if (type == SQL_WVARCHAR) type = SQL_VARCHAR;
    if (type == SQL_WCHAR) type = SQL_CHAR;
  }
  // Comes last, so its type and size replace whatever the steps above chose. Here precision holds
  // the storage size: 8 gives 16 digits and 16 gives 34.
  if (r.sqlType == kHostDecFloat) {
    if (opt.MAPDECIMALFLOATDESCRIBE == 1) type = SQL_VARCHAR;
    else if (opt.MAPDECIMALFLOATDESCRIBE == 3) type = SQL_DOUBLE;
    if (r.precision == 8) size = 16;
    else if (r.precision == 16) size = 34;
  }
  digits = r.scale;
  nullable = r.nullable;
  traceValue("describeCol-Column number: ", column);
  traceValue("describeCol-Data type: ", type);
  traceValue("describeCol-Column size: ", size);
  traceValue("describeCol-Decimal digits: ", digits);
  traceValue("describeCol-Nullable: ", nullable);
  return rc;
}

unsigned int STATEMENT_INFO::colAttribute(unsigned long column, unsigned int field, wchar_t* text, long bufferLength,
                                          short& stringLength, SQLLEN* number) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcfetch.colAttribute");
  if (odbctrace::on()) {
    PiSvTrcData::ScopedRecord record(dTraceODBC);
    record << "Record number: " << toDec(column) << ", Option requested: " << toDec(field) << std::endl;
  }
  DESCRIPTOR_INFO& i = ird();
  // The ODBC 2 numbers of the column count and nullability read their ODBC 3 fields.
  if (field == SQL_COLUMN_COUNT) field = SQL_DESC_COUNT;
  if (field == SQL_COLUMN_NULLABLE) field = SQL_DESC_NULLABLE;
  if (field == SQL_COLUMN_NAME) field = SQL_DESC_NAME;
  // getField would answer a column past the count with success and a no-data flag, so it is turned
  // into an error here. An unprepared statement is left to getField's own state check, and the
  // count needs no column.
  if (field != SQL_DESC_COUNT && state >= kPrepared && column > i.records.count) {
    return rc = errList.fail(odbcmsg::kInvalidRecordNumber);
  }
  unsigned long out = 0;
  if (numericField(field) || field == SQL_COLUMN_LENGTH) {
    if (number == nullptr) return rc;
    // Zeroed, and wide enough for the 8-byte values; out then tells how many bytes were written.
    unsigned char value[8] = {};
    rc = i.getField(static_cast<int>(column), static_cast<int>(field), value, sizeof value, out, errList);
    if (rc != 0) return rc;
    SQLLEN wide = 0;
    // Read back through a signed type of the same width, so the sign survives: a type of -9 stored
    // in 2 bytes becomes -9 and not 65527.
    if (out == 2) {
      std::int16_t v = 0;
      std::memcpy(&v, value, 2);
      wide = v;
    } else if (out == 4) {
      std::int32_t v = 0;
      std::memcpy(&v, value, 4);
      wide = v;
    } else {
      std::memcpy(&wide, value, sizeof wide);
    }
    // Double-byte columns report their length doubled, 10 becoming 20. The range test protects the
    // record index.
    if (field == SQL_COLUMN_LENGTH && column >= 1 && column <= i.records.count && i.records[column].doubleByte) {
      wide *= 2;
    }
    *number = wide;
    return rc;
  }
  // Text fields into the caller's buffer; the pointer fields of an
  // implementation descriptor are refused by the descriptor itself.
  rc = i.getField(static_cast<int>(column), static_cast<int>(field), text, static_cast<int>(bufferLength), out, errList);
  // A length over 32767 does not fit the short and is reported as 32767. After an error
  // stringLength is left untouched.
  if (rc == 0 || odbcmsg::isWarning(rc)) stringLength = static_cast<short>(out > 0x7FFF ? 0x7FFF : out);
  return rc;
}
