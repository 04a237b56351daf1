// Reading descriptor fields: getField and getRec, with the sizes every type
// reports and the type-information stand-in.
#include <cstring>

#include "connection/odbcconn.hpp"
#include "conversions/odbcconv_types.hpp"
#include "statements/odbcdesc.hpp"
#include "statements/odbcdesc_dbmstype.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"

namespace {

// Answers what a descriptor holds, one field or one record at a time. getField sorts the field
// number into header or record fields, checks it against the descriptor's kind through a bit mask,
// and writes the answer in the width of that field's type, with outLength telling the size. Record
// fields come from one COLUMN_INFO, and for implementation descriptors some are adjusted by the
// connection's options and the application's ODBC version. getRec is built on getField, so both
// give the same values. An implementation row descriptor tied to a statement answers only once
// that statement is prepared.
constexpr std::int16_t kDecFloat = 996;

bool isCharacterType(std::int16_t t) {
  return t == SQL_WLONGVARCHAR || t == SQL_WVARCHAR || t == SQL_WCHAR || t == SQL_LONGVARCHAR || t == SQL_CHAR ||
         t == SQL_VARCHAR;
}

// The caller names T, and that choice fixes the size reported: 2 for SQLSMALLINT, 4 for
// SQLINTEGER. A null value still yields the size, so the length can be asked for alone. The bytes
// are copied because the untyped target promises no alignment; it must have room for a whole T.
template <class T>
void putNumber(void* value, T number, unsigned long& outLength) {
  outLength = sizeof(T);
  if (value != nullptr) std::memcpy(value, &number, sizeof(T));
}

// One bit per group, so the kinds a field allows can be combined and tested with a single AND.
enum Kinds : unsigned { kApp = 1, kIrd = 2, kIpd = 4, kImp = kIrd | kIpd, kAll = kApp | kImp };

// Both application descriptors fall to the default and share kApp, since no field here tells them
// apart.
unsigned kindBit(std::uint32_t descKind) {
  switch (descKind) {
    case DESCRIPTOR_INFO::kImpRow: return kIrd;
    case DESCRIPTOR_INFO::kImpParam: return kIpd;
    default: return kApp;
  }
}

// The kinds each record field answers for; 0 for no record field.
unsigned recordFieldKinds(int field) {
  switch (field) {
    case 2: case 3: case 4: case 5: case 26: case 32: case 1002: case 1003: case 1005: case 1006: case 1007:
    case 1013:
      return kAll;
    case 6: case 10: case 11: case 13: case 15: case 16: case 17: case 18: case 22: case 23: case 27: case 28:
      return kIrd;
    case 8: case 9: case 12: case 14: case 29: case 35: case 1008: case 1011: case 1012:
      return kImp;
    case 33:
      return kIpd;
    case 1004: case 1009: case 1010:
      return kApp;
    default:
      return 0;
  }
}

// A result of 0 sends getField on to the record fields. A field added here also needs its own case
// in getField's header switch, whose default answers with allocType.
unsigned headerFieldKinds(int field) {
  switch (field) {
    case SQL_DESC_ARRAY_SIZE: case SQL_DESC_BIND_OFFSET_PTR: case SQL_DESC_BIND_TYPE: return kApp;
    case SQL_DESC_ARRAY_STATUS_PTR: case SQL_DESC_COUNT: case SQL_DESC_ALLOC_TYPE: return kAll;
    case SQL_DESC_ROWS_PROCESSED_PTR: return kImp;
    default: return 0;
  }
}

// Each of the three types has its own bit in the mask, so one can be shown as character data while
// the others keep their type.
bool dateTimeToChar(std::int16_t type, std::uint32_t mask) {
  switch (type) {
    case SQL_TYPE_DATE: return (mask & odbcconv::kDateToChar) != 0;
    case SQL_TYPE_TIME: return (mask & odbcconv::kTimeToChar) != 0;
    case SQL_TYPE_TIMESTAMP: return (mask & odbcconv::kTimestampToChar) != 0;
    default: return false;
  }
}

}  // namespace

// ---------------------------------------------------------------- getField

unsigned int DESCRIPTOR_INFO::getField(int record, int field, void* value, int bufferLength,
                                       unsigned long& outLength, ERROR_LIST_INFO& list) {
  // Zeroed first, so the early returns for errors and for no data leave a length of 0.
  outLength = 0;
  if (descKind == kImpRow && statement != nullptr && statement->state < STATEMENT_INFO::kPrepared) {
    return list.fail(odbcmsg::kDescNotPrepared);
  }
  const unsigned mine = kindBit(descKind);
  // Header fields are settled before the record number is looked at, so record has no effect on
  // them.
  if (const unsigned header = headerFieldKinds(field); header != 0) {
    if ((header & mine) == 0) {
      return list.fail(odbcmsg::kDescFieldInvalid);
    }
    switch (field) {
      case SQL_DESC_ARRAY_SIZE: putNumber<SQLULEN>(value, arraySize, outLength); break;
      case SQL_DESC_ARRAY_STATUS_PTR: putNumber<void*>(value, arrayStatusPtr, outLength); break;
      case SQL_DESC_BIND_OFFSET_PTR: putNumber<void*>(value, bindOffsetPtr, outLength); break;
      case SQL_DESC_BIND_TYPE: putNumber<SQLINTEGER>(value, static_cast<SQLINTEGER>(bindType), outLength); break;
      case SQL_DESC_ROWS_PROCESSED_PTR: putNumber<void*>(value, rowsProcessedPtr, outLength); break;
      case SQL_DESC_COUNT: putNumber<SQLSMALLINT>(value, static_cast<SQLSMALLINT>(records.count), outLength); break;
      default: putNumber<SQLSMALLINT>(value, allocType, outLength); break;
    }
    return 0;
  }
  const unsigned kinds = recordFieldKinds(field);
  if (kinds == 0) {
    return list.fail(odbcmsg::kDescFieldInvalid);
  }
  // A record past the count is no error: the call returns 0 and sets kNoData, which a caller must
  // test besides the return code. With a count of 3, record 3 is read and record 4 gives no data.
  // This comes before the kind check, so a field foreign to this descriptor gives no data there
  // too.
  if (record < 0 || static_cast<std::uint64_t>(record) > records.count) {
    list.flags |= ERROR_LIST_INFO::kNoData;
    return 0;
  }
  if (record == 0) {
    return list.fail(odbcmsg::kInvalidRecordNumber);
  }
  if ((kinds & mine) == 0) {
    return list.fail(odbcmsg::kDescFieldInvalid);
  }
  const COLUMN_INFO& r = records[static_cast<std::size_t>(record)];
  // The shared pointer is kept for the whole call because opt refers into the settings it holds.
  const std::shared_ptr<const ConnectionSettings> settings = odbcstmt::settingsOf(*this);
  const CONNECT_INFO::Options& opt = settings->opt;
  const bool decFloat = isImplementation() && r.sqlType == kDecFloat;
  // A code from putText goes into the error list while the field itself returns 0, so getRec
  // carries on after it.
  auto text = [&](const std::wstring& t) {
    const unsigned int rc = odbcdesc::putText(t, value, bufferLength, outLength);
    if (rc != 0) list.vstoreError(rc);
    return 0u;
  };
  // The type as the application should see it. Application descriptors get the stored type
  // untouched; for the others the datalink setting wins over EXTTYPE, and the later substitutions
  // work on that result.
  auto reportedType = [&]() -> std::int16_t {
    std::int16_t t = r.type;
    if (isImplementation()) {
      if (settings->datalinkAsType && r.sqlType == 396) {
        t = -92;
      } else if (opt.EXTTYPE != 0) {
        t = r.getExtendedType();
      }
      // Decimal floating point leaves here in each case, so the ODBC 2 mapping below never touches
      // it.
      if (r.sqlType == kDecFloat) {
        if (opt.MAPDECIMALFLOATDESCRIBE == 1) return SQL_VARCHAR;
        if (opt.MAPDECIMALFLOATDESCRIBE == 3) return SQL_DOUBLE;
        return t;
      }
      // An ODBC 2 application gets the narrow character types in place of the wide ones, which
      // ODBC 3 introduced.
      if (list.odbcVersion3 == 0) {
        if (dateTimeToChar(t, opt.DATETIMETOCHAR)) return SQL_CHAR;
        if (t == SQL_WLONGVARCHAR) return SQL_LONGVARCHAR;
        if (t == SQL_WVARCHAR) return SQL_VARCHAR;
        if (t == SQL_WCHAR) return SQL_CHAR;
      }
    }
    return t;
  };
  const std::uint32_t clientCp = clientCodePage();
  switch (field) {
    case SQL_DESC_CONCISE_TYPE: putNumber<SQLSMALLINT>(value, reportedType(), outLength); return 0;
    case SQL_COLUMN_LENGTH: putNumber<SQLLEN>(value, static_cast<SQLLEN>(r.columnLength), outLength); return 0;
    case SQL_COLUMN_PRECISION: {
      // A double-byte column's precision is halved unless GRAPHIC is 1 or more: 20 is then
      // reported as 10.
      const bool halve = r.doubleByte != 0 && opt.GRAPHIC < 1;
      putNumber<SQLSMALLINT>(value, static_cast<SQLSMALLINT>(halve ? r.precision / 2 : r.precision), outLength);
      return 0;
    }
    case SQL_COLUMN_SCALE:
    case SQL_DESC_SCALE: putNumber<SQLSMALLINT>(value, r.scale, outLength); return 0;
    case SQL_DESC_DISPLAY_SIZE: {
      std::uint64_t size = r.displayLength;
      if (decFloat) {
        // For decimal floating point displayLength holds the storage size, 8 or 16, which is
        // exchanged for a fixed display width of 23 or 42.
        size = r.displayLength == 8 ? 23 : r.displayLength == 16 ? 42 : r.displayLength;
      } else if (isCharacterType(r.type)) {
        // Conversion from the column's CCSID to the client code page can lengthen text, so the
        // largest converted size is reported.
        size = PiNlConverter::getMaxConvertSize(r.ccsid, clientCp, r.displayLength);
      }
      putNumber<SQLLEN>(value, static_cast<SQLLEN>(size), outLength);
      return 0;
    }
    case SQL_DESC_UNSIGNED: {
      // Decided by the host type, not the ODBC type: the listed ones answer 1 and the rest 0.
      switch (r.sqlType) {
        case 100: case 384: case 388: case 392: case 396: case 404: case 408: case 412: case 448: case 452:
        case 456: case 464: case 468: case 472: case 904: case 960: case 964: case 968: case 988: case 2436:
        case 2452:
          putNumber<SQLSMALLINT>(value, 1, outLength);
          return 0;
        default:
          putNumber<SQLSMALLINT>(value, 0, outLength);
          return 0;
      }
    }
    case SQL_DESC_FIXED_PREC_SCALE:
      // Only an integer or small integer that carries a scale counts as fixed precision and scale.
      putNumber<SQLSMALLINT>(value, (r.type == SQL_INTEGER || r.type == SQL_SMALLINT) && r.scale != 0, outLength);
      return 0;
    case SQL_DESC_UPDATABLE: {
      const bool select = statement != nullptr && statement->statementKind == 85;
      const bool readOnly = statement != nullptr && statement->readOnly;
      SQLSMALLINT u = 0;
      // Codes 0 and 240 leave the answer to the statement: a select gives 1, or 0 when it is
      // read-only. Outside a select they differ, 0 giving 1 and 240 giving 0. Codes 241 and 242
      // state the answer themselves.
      switch (r.updatableCode) {
        case 0: u = select ? (readOnly ? 0 : 1) : 1; break;
        case 240: u = select ? (readOnly ? 0 : 1) : 0; break;
        case 241: u = 1; break;
        case 242: u = 2; break;
        default: u = 0; break;
      }
      putNumber<SQLSMALLINT>(value, u, outLength);
      return 0;
    }
    case SQL_DESC_AUTO_UNIQUE_VALUE:
      // Bit 0x80 must be set and 0x40 clear: flags of 0x80 give 1, but 0xC0 gives 0.
      putNumber<SQLINTEGER>(value, (r.columnFlags & 0xC0) == 0x80 ? 1 : 0, outLength);
      return 0;
    case SQL_DESC_SEARCHABLE: {
      // Asked for the length alone, the size is known without working out the answer or calling
      // fieldInfo.
      if (value == nullptr) {
        outLength = 2;
        return 0;
      }
      const int stmtKind = statement != nullptr ? statement->statementKind : 0;
      SQLSMALLINT s = 0;
      if (decFloat) {
        s = 3;
      } else if (r.searchableCode >= 241 && r.searchableCode <= 243) {
        s = static_cast<SQLSMALLINT>(r.searchableCode - 240);
      } else if ((r.searchableCode == 0 || r.searchableCode == 240) && stmtKind == 85) {
        if (statement->resultKind == 2) s = 0;
        else return odbcdesc::fieldInfo(r, field, value, bufferLength, outLength, opt.REPORTTYPES, list);
      } else if (r.searchableCode == 0 && stmtKind != 7) {
        return odbcdesc::fieldInfo(r, field, value, bufferLength, outLength, opt.REPORTTYPES, list);
      }
      putNumber<SQLSMALLINT>(value, s, outLength);
      return 0;
    }
    case SQL_DESC_CASE_SENSITIVE:
    case SQL_DESC_TYPE_NAME:
    case SQL_DESC_LITERAL_PREFIX:
    case SQL_DESC_LITERAL_SUFFIX:
    case SQL_DESC_LOCAL_TYPE_NAME:
      return odbcdesc::fieldInfo(r, field, value, bufferLength, outLength, opt.REPORTTYPES, list);
    case SQL_DESC_TABLE_NAME: return text(r.hasUsableName() ? r.tableName.text() : std::wstring());
    case SQL_DESC_SCHEMA_NAME: return text(r.schemaName.text());
    case SQL_DESC_CATALOG_NAME:
    case SQL_DESC_BASE_TABLE_NAME: {
      // A base column name that is present but empty hides the catalog and base table names; one
      // that is absent does not.
      const bool shown = r.hasUsableName() && (!r.baseColumnName.present() || !r.baseColumnName.text().empty());
      if (!shown) return text(std::wstring());
      return text(field == SQL_DESC_CATALOG_NAME ? connection->databaseName : r.baseTableName.text());
    }
    case SQL_DESC_LABEL: return text(!r.label.text().empty() ? r.label.text() : r.nameText());
    case SQL_DESC_BASE_COLUMN_NAME: return text(r.hasUsableName() ? r.baseColumnName.text() : std::wstring());
    case SQL_DESC_DATETIME_INTERVAL_PRECISION: putNumber<SQLINTEGER>(value, 0, outLength); return 0;
    case SQL_DESC_NUM_PREC_RADIX:
      putNumber<SQLINTEGER>(value, r.numPrecRadix(isImplementation()), outLength);
      return 0;
    case SQL_DESC_PARAMETER_TYPE: putNumber<SQLSMALLINT>(value, static_cast<SQLSMALLINT>(r.parameterType), outLength); return 0;
    case SQL_DESC_ROWVER: putNumber<SQLSMALLINT>(value, 0, outLength); return 0;
    case SQL_DESC_TYPE: {
      // Unlike the concise type, this folds 91 to 93 into SQL_DATETIME, and the interval code
      // tells them apart. Only decimal floating point goes through reportedType, so the other
      // option mappings do not show here.
      const std::int16_t t = decFloat ? reportedType() : r.type;
      putNumber<SQLSMALLINT>(value, t >= SQL_TYPE_DATE && t <= SQL_TYPE_TIMESTAMP ? SQL_DATETIME : t, outLength);
      return 0;
    }
    case SQL_DESC_LENGTH: putNumber<SQLULEN>(value, r.descLength(isImplementation()), outLength); return 0;
    case SQL_DESC_OCTET_LENGTH_PTR: putNumber<void*>(value, r.octetLengthPtr, outLength); return 0;
    case SQL_DESC_PRECISION: {
      SQLSMALLINT p = r.precision;
      // Storage of 8 bytes holds 16 decimal digits and 16 bytes hold 34; another length keeps the
      // stored precision.
      if (decFloat) p = static_cast<SQLSMALLINT>(r.displayLength == 8 ? 16 : r.displayLength == 16 ? 34 : r.precision);
      putNumber<SQLSMALLINT>(value, p, outLength);
      return 0;
    }
    case SQL_DESC_DATETIME_INTERVAL_CODE: {
      SQLSMALLINT code = 0;
      // Types 91, 92 and 93 give codes 1, 2 and 3. One that the options map to character data has
      // no interval code and gives 0.
      if (r.type >= SQL_TYPE_DATE && r.type <= SQL_TYPE_TIMESTAMP && !dateTimeToChar(r.type, opt.DATETIMETOCHAR)) {
        code = static_cast<SQLSMALLINT>(r.type - 90);
      }
      putNumber<SQLSMALLINT>(value, code, outLength);
      return 0;
    }
    case SQL_DESC_NULLABLE:
      // Parameters are always reported as nullable, whatever the record says.
      putNumber<SQLSMALLINT>(value, descKind == kImpParam ? 1 : (r.nullable ? 1 : 0), outLength);
      return 0;
    case SQL_DESC_INDICATOR_PTR: putNumber<void*>(value, r.indicatorPtr, outLength); return 0;
    case SQL_DESC_DATA_PTR: putNumber<void*>(value, r.dataPtr, outLength); return 0;
    case SQL_DESC_NAME: return text(r.nameText());
    case SQL_DESC_UNNAMED: putNumber<SQLSMALLINT>(value, r.hasUsableName() ? SQL_NAMED : SQL_UNNAMED, outLength); return 0;
    default: {  // SQL_DESC_OCTET_LENGTH
      // recordFieldKinds has turned away the numbers with no case, so only the octet length
      // arrives here. A field added there without a case of its own would be answered with this
      // value.
      std::int64_t octets = r.iOctetLength_;
      // An application descriptor returns the length setField stored, while an implementation one
      // works it out from the column and allows for growth in conversion.
      if (isImplementation()) {
        octets = static_cast<std::int64_t>(r.lengthInBytes());
        if (isCharacterType(r.type)) {
          octets = static_cast<std::int64_t>(PiNlConverter::getMaxConvertSize(r.ccsid, clientCp, r.lengthInBytes()));
        }
      }
      putNumber<SQLLEN>(value, static_cast<SQLLEN>(octets), outLength);
      return 0;
    }
  }
}

// Returns one record's main fields through repeated getField calls. The numeric outputs are filled
// only after the first five reads succeed, so an error or no data in them leaves the caller's
// variables alone. Any output pointer may be null.
unsigned int DESCRIPTOR_INFO::getRec(int record, wchar_t* name, int bufferLength, short* nameLength, short* type,
                                     short* subType, long* length, short* precision, short* scale, short* nullable,
                                     ERROR_LIST_INFO& list) {
  unsigned long out = 0;
  struct Step {
    int field;
    void* target;
  };
  SQLSMALLINT t = 0, sub = 0, p = 0, s = 0;
  SQLLEN len = 0;
  // These five fields are open to every descriptor kind. The targets must have the exact width
  // getField writes, which is why the length is an SQLLEN and the others SQLSMALLINT.
  const Step steps[] = {{SQL_DESC_TYPE, &t}, {SQL_DESC_DATETIME_INTERVAL_CODE, &sub}, {SQL_DESC_OCTET_LENGTH, &len},
                        {SQL_DESC_PRECISION, &p}, {SQL_DESC_SCALE, &s}};
  for (const Step& step : steps) {
    const unsigned int rc = getField(record, step.field, step.target, 0, out, list);
    // Past the last record rc is 0, so the flag has to end the loop as well.
    if (rc != 0 || (list.flags & ERROR_LIST_INFO::kNoData)) return rc;
  }
  if (type != nullptr) *type = t;
  if (subType != nullptr) *subType = sub;
  if (length != nullptr) *length = static_cast<long>(len);
  if (precision != nullptr) *precision = p;
  if (scale != nullptr) *scale = s;
  // Nullability and name belong to implementation descriptors alone; asking an application
  // descriptor for them would fail the whole call.
  if (isImplementation()) {
    SQLSMALLINT n = 0;
    unsigned int rc = getField(record, SQL_DESC_NULLABLE, &n, 0, out, list);
    if (rc != 0) return rc;
    if (nullable != nullptr) *nullable = n;
    rc = getField(record, SQL_DESC_NAME, name, bufferLength, out, list);
    if (rc != 0) return rc;
    // out counts bytes and the caller expects characters: with a 2-byte wchar_t, 12 bytes are 6
    // characters.
    if (nameLength != nullptr) *nameLength = static_cast<short>(out / sizeof(wchar_t));
  } else {
    // bufferLength is in bytes, so the terminator needs sizeof(wchar_t) of them.
    if (name != nullptr && bufferLength >= static_cast<int>(sizeof(wchar_t))) name[0] = L'\0';
    if (nameLength != nullptr) *nameLength = 0;
  }
  return 0;
}
