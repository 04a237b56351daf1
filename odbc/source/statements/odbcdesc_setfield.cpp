// Writing descriptor fields: setField and setRec, each field ruled by the
// descriptor's kind.
#include <cstdint>

#include "connection/odbcconn.hpp"
#include "conversions/odbcconv.hpp"
#include "conversions/odbcconv_types.hpp"
#include "statements/odbcdesc.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"

namespace {

// Integer values arrive in the pointer argument itself.
std::intptr_t asInt(void* value) { return reinterpret_cast<std::intptr_t>(value); }

// Tells which writes drop the record's data pointer, because a buffer bound under the old type or
// size no longer matches. The binding pointers themselves and SQL_DESC_UNNAMED leave it in place.
bool unbinds(int field) {
  switch (field) {
    case SQL_DESC_OCTET_LENGTH_PTR: case SQL_DESC_INDICATOR_PTR: case SQL_DESC_DATA_PTR: case SQL_DESC_UNNAMED:
      return false;
    case SQL_DESC_CONCISE_TYPE: case SQL_DESC_TYPE: case SQL_DESC_LENGTH: case SQL_DESC_PRECISION:
    case SQL_DESC_SCALE: case SQL_DESC_DATETIME_INTERVAL_CODE: case SQL_DESC_NULLABLE: case SQL_DESC_NAME:
    case SQL_DESC_OCTET_LENGTH: case SQL_DESC_DATETIME_INTERVAL_PRECISION: case SQL_DESC_NUM_PREC_RADIX:
    case SQL_DESC_PARAMETER_TYPE:
      return true;
    default:
      // The read-only fields unbind too before they are refused.
      return field == 6 || (field >= 8 && field <= 18) || field == 22 || field == 23 ||
             (field >= 27 && field <= 29);
  }
}

// A type is known when its lookup gives something other than 0. Implementation parameter records
// are checked against SQL types, application records against C types.
bool knownSqlType(int t) { return odbcconv::internalSQLtype(static_cast<std::int16_t>(t)) != 0; }
bool knownCType(int t) { return internalCtype(static_cast<std::int16_t>(t)) != 0; }

}  // namespace

// Header fields are handled first and ignore the record number; the rest go to a record, which is
// created if needed. Integer values travel in the pointer itself. Because many writes unbind the
// record, SQL_DESC_DATA_PTR has to be set last, as setRec does.
unsigned int DESCRIPTOR_INFO::setField(int record, int field, void* value, unsigned long length,
                                       ERROR_LIST_INFO& list) {
  (void)length;
  auto fail = [&](unsigned int id) {
    return list.fail(id);
  };
  // The id is handed back so that a type mismatch can be returned as the call's result. Callers
  // that only warn drop it and return 0.
  auto warnColumn = [&](unsigned int id) {
    // The warning names the record as its column.
    const std::uint32_t saved = statement != nullptr ? statement->currentColumn : 0;
    if (statement != nullptr) statement->currentColumn = static_cast<std::uint32_t>(record);
    list.vstoreError(id);
    if (statement != nullptr) statement->currentColumn = saved;
    return id;
  };
  const bool app = isApplication();
  switch (field) {
    case SQL_DESC_ARRAY_SIZE: {
      if (!app) return fail(odbcmsg::kDescFieldInvalid);
      const auto size = static_cast<std::uint64_t>(asInt(value));
      if (size == 0) return fail(odbcmsg::kInvalidAttribute);
      // Sizes from 1 to 32767 are taken as given. A larger one, such as 40000, is cut to 32767
      // with a warning, and the call still succeeds.
      if (size >= 32768) {
        arraySize = 32767;
        list.vstoreError(odbcmsg::warning(odbcmsg::kOptionValueChanged));
        return 0;
      }
      arraySize = size;
      return 0;
    }
    case SQL_DESC_ARRAY_STATUS_PTR: arrayStatusPtr = static_cast<SQLUSMALLINT*>(value); return 0;
    case SQL_DESC_BIND_OFFSET_PTR:
      if (!app) return fail(odbcmsg::kDescFieldInvalid);
      bindOffsetPtr = static_cast<SQLULEN*>(value);
      return 0;
    case SQL_DESC_BIND_TYPE:
      if (!app) return fail(odbcmsg::kDescFieldInvalid);
      bindType = static_cast<std::uint32_t>(asInt(value));
      return 0;
    case SQL_DESC_ROWS_PROCESSED_PTR:
      if (app) return fail(odbcmsg::kDescFieldInvalid);
      rowsProcessedPtr = static_cast<SQLULEN*>(value);
      return 0;
    case SQL_DESC_COUNT: {
      // The count is a 16-bit field, so the value is narrowed before the sign test: 40000 becomes
      // -25536 and is refused.
      const auto n = static_cast<std::int16_t>(asInt(value));
      if (n < 0) return fail(odbcmsg::kInvalidRecordNumber);
      return setCount(static_cast<unsigned long>(n), list);
    }
    case SQL_DESC_ALLOC_TYPE: return fail(odbcmsg::kDescFieldInvalid);
    default: break;
  }
  // Record 0 is open to the row descriptors only; parameters are numbered from 1.
  if (record < 0 || (record == 0 && (descKind == kAppParam || descKind == kImpParam))) {
    return fail(odbcmsg::kInvalidRecordNumber);
  }
  // Writing past the end extends the descriptor: with a count of 1, a write to record 3 asks for
  // at least 3 records. This must come before r is taken, since the record has to exist. The field
  // is checked only later, so a refused write can still have extended it.
  if (static_cast<std::uint64_t>(record) > records.count || static_cast<std::size_t>(record) >= records.allocated()) {
    const unsigned int rc = records.atLeast(static_cast<unsigned long>(record), list);
    if (rc != 0) return rc;
  }
  COLUMN_INFO& r = records[static_cast<std::size_t>(record)];
  // Done before the field's own checks, so even a write that is then refused leaves the record
  // unbound.
  if (unbinds(field)) r.dataPtr = nullptr;
  const int v = static_cast<int>(asInt(value));
  switch (field) {
    case SQL_DESC_CONCISE_TYPE:
      // The concise type takes 91 to 93 directly, which SQL_DESC_TYPE below does not.
      if (app && !knownCType(v)) return warnColumn(odbcmsg::kDescInconsistent);
      if (descKind == kImpParam && !knownSqlType(v)) return warnColumn(odbcmsg::kDescInconsistent);
      r.type = static_cast<std::int16_t>(v);
      return 0;
    case SQL_DESC_TYPE:
      if (descKind == kImpRow) return fail(odbcmsg::kDescFieldInvalid);
      if (app) {
        // The three date and time types must come as SQL_DATETIME, with the interval code saying
        // which one is meant.
        const bool accepted = (knownCType(v) && !(v >= 91 && v <= 93)) || v == SQL_C_DEFAULT || v == SQL_DATETIME;
        if (!accepted) return warnColumn(odbcmsg::kDescInconsistent);
        if (v == SQL_DATETIME) {
          // SQL_DATETIME alone does not name a type, so it is accepted only when the record
          // already holds one of 91 to 93, and that one is kept.
          if (r.type < 91 || r.type > 93) return warnColumn(odbcmsg::kDescInconsistent);
        } else {
          r.type = static_cast<std::int16_t>(v);
        }
        // Runs after the type is in place, so a caller's own length, precision and scale should be
        // written after the type.
        setDefaultSizes(r);
        return 0;
      }
      {
        const bool accepted = (knownSqlType(v) && !(v >= 91 && v <= 93)) || v == SQL_DATETIME;
        if (!accepted) return warnColumn(odbcmsg::kDescInconsistent);
        if (v != SQL_DATETIME) r.type = static_cast<std::int16_t>(v);
        // The host type is filled in only while it is still 0, going from the SQL type to its
        // default C type and from there to a host type. One already set is kept.
        if (r.sqlType == 0) {
          const std::int16_t c = odbcconv::getDefaultCType(static_cast<std::int16_t>(v), false,
                                                            odbcstmt::settingsOf(*this)->opt.DATETIMETOCHAR);
          r.sqlType = odbcconv::getDefaultSQLVELKType(c);
        }
        return 0;
      }
    case SQL_DESC_LENGTH: r.columnLength = static_cast<std::uint64_t>(asInt(value)); return 0;
    case SQL_DESC_OCTET_LENGTH_PTR:
      if (!app) return fail(odbcmsg::kDescFieldInvalid);
      r.octetLengthPtr = static_cast<SQLLEN*>(value);
      return 0;
    case SQL_DESC_PRECISION:
      if (descKind == kImpRow) return fail(odbcmsg::kDescFieldInvalid);
      r.precision = static_cast<std::int16_t>(v);
      return 0;
    case SQL_DESC_SCALE:
      if (descKind == kImpRow) return fail(odbcmsg::kDescFieldInvalid);
      r.scale = static_cast<std::int16_t>(v);
      return 0;
    case SQL_DESC_DATETIME_INTERVAL_CODE:
      if (v < 1 || v > 3) return fail(odbcmsg::kInvalidAttribute);
      // Codes 1, 2 and 3 become types 91, 92 and 93, so this write alone settles the concise type.
      r.type = static_cast<std::int16_t>(90 + v);
      return 0;
    case SQL_DESC_INDICATOR_PTR:
      if (!app) return fail(odbcmsg::kDescFieldInvalid);
      r.indicatorPtr = static_cast<SQLLEN*>(value);
      return 0;
    case SQL_DESC_DATA_PTR:
      if (!app && descKind != kImpParam) return fail(odbcmsg::kDescFieldInvalid);
      // The type must be valid before a buffer is bound, and this holds for a null pointer too. On
      // a mismatch the earlier pointer stays, as this field does not unbind.
      if (app ? !knownCType(r.type) : !knownSqlType(r.type)) return warnColumn(odbcmsg::kDescInconsistent);
      r.dataPtr = value;
      // Only an application parameter record given a real buffer is marked as bound here.
      if (descKind == kAppParam && value != nullptr) r.flags |= COLUMN_INFO::kBound;
      return 0;
    case SQL_DESC_NAME:
      if (descKind != kImpParam) return fail(odbcmsg::kDescFieldInvalid);
      // The name is not stored; the application gets a warning that its value was changed, and
      // success.
      warnColumn(odbcmsg::warning(odbcmsg::kOptionValueChanged));
      return 0;
    case SQL_DESC_UNNAMED:
      // Only unnaming is possible: 0, which is SQL_NAMED, is refused, and other values clear the
      // name.
      if (descKind != kImpParam || v == 0) return fail(odbcmsg::kDescFieldInvalid);
      r.nameLength = 0;
      r.name[0] = L'\0';
      return 0;
    case SQL_DESC_OCTET_LENGTH:
      if (descKind == kImpRow) return fail(odbcmsg::kDescFieldInvalid);
      // Both lengths are written, so this replaces an earlier SQL_DESC_LENGTH. getField reads
      // iOctetLength_ back for application descriptors.
      r.iOctetLength_ = static_cast<std::int64_t>(asInt(value));
      r.columnLength = static_cast<std::uint64_t>(asInt(value));
      return 0;
    case SQL_DESC_DATETIME_INTERVAL_PRECISION:
      if (descKind == kImpRow) return fail(odbcmsg::kDescFieldInvalid);
      // The value is accepted but not kept, and the warning says so.
      warnColumn(odbcmsg::warning(odbcmsg::kOptionValueChanged));
      return 0;
    case SQL_DESC_NUM_PREC_RADIX:
      warnColumn(odbcmsg::warning(odbcmsg::kOptionValueChanged));
      return 0;
    case SQL_DESC_PARAMETER_TYPE:
      if (descKind != kImpParam) return fail(odbcmsg::kDescFieldInvalid);
      if (v != SQL_PARAM_INPUT && v != SQL_PARAM_INPUT_OUTPUT && v != SQL_PARAM_OUTPUT) {
        return fail(odbcmsg::kInvalidParameterType);
      }
      r.parameterType = static_cast<std::uint16_t>(v);
      return 0;
    default:
      return fail(odbcmsg::kDescFieldInvalid);
  }
}

// Writes a whole record through setField, so each field follows the same rules as when set alone.
// It stops at the first failure, and the fields written before it stay changed.
unsigned int DESCRIPTOR_INFO::setRec(int record, int type, int subType, long length, int precision, int scale,
                                     void* data, long* octetLengthPtr, long* indicatorPtr, ERROR_LIST_INFO& list) {
  // Packs an integer into the pointer argument, the reverse of asInt.
  auto set = [&](int field, std::intptr_t v) {
    return setField(record, field, reinterpret_cast<void*>(v), 0, list);
  };
  // For SQL_DATETIME the interval code is written in place of the type, because setField would
  // refuse the bare type on a record without a date or time type. A subType of 3 gives type 93.
  unsigned int rc = type == SQL_DATETIME ? set(SQL_DESC_DATETIME_INTERVAL_CODE, subType) : set(SQL_DESC_TYPE, type);
  // Follows the type, whose write may set default sizes over these values.
  if (rc == 0) rc = set(SQL_DESC_OCTET_LENGTH, length);
  if (rc == 0 && (type == SQL_NUMERIC || type == SQL_DECIMAL)) {
    rc = set(SQL_DESC_PRECISION, precision);
    if (rc == 0) rc = set(SQL_DESC_SCALE, scale);
  }
  if (rc != 0) return rc;
  // An implementation parameter record has no length or indicator pointer, and setField would
  // refuse them.
  if (descKind == kImpParam) return setField(record, SQL_DESC_DATA_PTR, data, 0, list);
  rc = setField(record, SQL_DESC_OCTET_LENGTH_PTR, octetLengthPtr, 0, list);
  if (rc == 0) rc = setField(record, SQL_DESC_INDICATOR_PTR, indicatorPtr, 0, list);
  // The data pointer goes last, because the type and size writes above have cleared it.
  if (rc == 0) rc = setField(record, SQL_DESC_DATA_PTR, data, 0, list);
  return rc;
}
