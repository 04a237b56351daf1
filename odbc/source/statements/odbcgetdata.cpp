// SQLGetData: one column of the current row into the application's buffer,
// in successive parts for long values. A part that leaves data behind says
// how much is left (or SQL_NO_TOTAL) with 01004; once everything was handed
// out the next call is SQL_NO_DATA.
#include <cstring>

#include "base/util/byte_order.hpp"
#include "connection/odbcconn.hpp"
#include "conversions/odbcconv.hpp"
#include "conversions/odbcconv_codepage.hpp"
#include "conversions/odbcconv_column.hpp"
#include "conversions/odbcconv_types.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcgetdata_trace.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

using namespace odbcfetch;

namespace {

bool isLocator(std::int16_t sqlType) {
  return sqlType == 960 || sqlType == 964 || sqlType == 968 || sqlType == 2452;
}

// Whether what is left of a value with a length prefix is nothing.
bool remainingIsEmpty(const COLUMN_INFO& h, const unsigned char* value, SQLLEN bytes) {
  std::uint64_t declared = 0;
  switch (h.sqlType) {
    case 448: case 456: case 908: case 396:
      if (bytes < 2) return true;
      declared = tqz::base::getU16BE(value);
      break;
    case 464: case 472:
      if (bytes < 2) return true;
      declared = 2ull * tqz::base::getU16BE(value);
      break;
    case 404: case 408: case 988:
      if (bytes < 4) return true;
      declared = tqz::base::getU32BE(value);
      break;
    case 412:
      if (bytes < 4) return true;
      declared = 2ull * tqz::base::getU32BE(value);
      break;
    default:
      return false;
  }
  return declared <= h.bytesReturned;
}

// Whether a C type can take a value in parts.
bool piecewise(std::int16_t cType) { return cType == SQL_C_CHAR || cType == SQL_C_WCHAR || cType == SQL_C_BINARY; }

}  // namespace

unsigned int STATEMENT_INFO::odbcGetData(unsigned long column, short cTypeIn, char* target, long bufferLength,
                                         long* indicator) {
  unsigned int rc = 0;
  const bool tracing = odbctrace::on();
  odbctrace::Scope trace(tracing, PiSvDTrace::UInt, &rc, "odbcfetch.odbcGetData");
  const ScopeGetDataTracer callTrace(tracing, rc, fetch.getDataRow, column, cTypeIn, target, bufferLength, indicator);
  struct RowReset {
    STATEMENT_INFO& s;
    ~RowReset() {
      s.currentRow = STATEMENT_INFO::kNone;
      s.currentColumn = STATEMENT_INFO::kNone;
    }
  } rowReset{*this};
  DESCRIPTOR_INFO& ird = impRowDesc;
  if (column == 0 || column > ird.records.count) {
    return rc = errList.fail(odbcmsg::kInvalidRecordNumber);
  }
  if (target == nullptr) {
    return rc = errList.fail(odbcmsg::kInvalidNullPointer);
  }
  if (bufferLength < 0) {
    return rc = errList.fail(odbcmsg::kInvalidBufferLength, bufferLength);
  }
  // Only a row a fetch put on record can be read.
  if ((state != kFetched && state != kExtendedFetched) || !fetch.rowsOnRecord ||
      fetch.getDataRow >= fetch.block.rows) {
    return rc = errList.fail(odbcmsg::kInvalidCursorState);
  }
  fetch.getDataUsed = true;
  COLUMN_INFO& h = ird.records[column];
  DESCRIPTOR_INFO& a = ard();
  const COLUMN_INFO* bound = column <= a.records.count ? &a.records[column] : nullptr;
  if (fetch.getDataPlans.size() <= column) fetch.getDataPlans.resize(ird.records.count + 1);
  FetchState::GetDataPlan& plan = fetch.getDataPlans[column];
  if (!plan.valid || plan.cTypeIn != cTypeIn || plan.sqlType != h.sqlType || plan.scale != h.scale) {
    std::int16_t resolved = cTypeIn;
    if (resolved == SQL_ARD_TYPE) resolved = bound != nullptr ? bound->type : SQL_C_DEFAULT;
    if (resolved == SQL_C_DEFAULT) {
      resolved = odbcconv::getDefaultCType(resolved, h, false, settings().opt.DATETIMETOCHAR);
    } else if (resolved == SQL_DATE || resolved == SQL_TIME || resolved == SQL_TIMESTAMP) {
      resolved = static_cast<std::int16_t>(resolved + 82);
    } else if (internalCtype(resolved) == 0) {
      plan.valid = false;
      return rc = errList.fail(odbcmsg::kInvalidCType);
    }
    const ConversionRoute resolvedRoute = conversionRoute(h.sqlType, h, resolved);
    // SQL_ARD_TYPE and SQL_C_DEFAULT depend on more than the key (the bound
    // type, the connection's options): worked out on every call.
    plan.valid = cTypeIn != SQL_ARD_TYPE && cTypeIn != SQL_C_DEFAULT;
    plan.cTypeIn = cTypeIn;
    plan.sqlType = h.sqlType;
    plan.scale = h.scale;
    plan.cType = resolved;
    plan.locator = isLocator(h.sqlType);
    plan.row = resolvedRoute.row;
    plan.column = resolvedRoute.column;
    plan.fixedLength = odbcconv::getCTypeLength(resolved);
  }
  const std::int16_t cType = plan.cType;
  if (!fetch.getDataColumn) fetch.getDataColumn = std::make_unique<COLUMN_INFO>();
  COLUMN_INFO& app = *fetch.getDataColumn;
  if (app.type != cType) {
    app.type = cType;
    setDefaultSizes(app);
  }
  app.cType = cType;
  app.ccsid = cType == SQL_C_WCHAR ? 1202 : cType == SQL_C_CHAR ? static_cast<std::uint16_t>(a.clientCodePage()) : 0;
  if (cTypeIn == SQL_ARD_TYPE && bound != nullptr) {
    app.precision = bound->precision;
    app.scale = bound->scale;
  }
  const std::uint32_t terminator = odbcconv::getNullTerminatorLength(cType);
  currentRow = fetch.getDataRow;
  currentColumn = static_cast<std::uint32_t>(column);
  if (fetch.getDataDone.size() <= column) fetch.getDataDone.resize(ird.records.count + 1, 0);
  // 0: nothing of the value handed out yet, 1: parts handed out, 2: all of it.
  std::uint8_t& done = fetch.getDataDone[column];
  if (done == 2) {
    errList.flags |= ERROR_LIST_INFO::kNoData;
    return rc = 0;
  }
  const unsigned char* value = nullptr;
  SQLLEN bytes = 0;
  bool isNull = false;
  const FixedPlace place = fixedPlace(h, static_cast<std::uint32_t>(column));
  if (place.valid) {
    isNull = place.isNullAt(h, fetch.getDataRow);
    if (!isNull) {
      value = place.valueAt(fetch.block.rowData, fetch.getDataRow);
      bytes = place.bytes;
    }
  } else if (!valueAt(h, static_cast<std::uint32_t>(column), fetch.getDataRow, value, bytes, isNull)) {
    return rc = odbcmsg::kMalformedReply;
  }
  if (isNull) {
    if (indicator == nullptr) {
      return rc = errList.fail(odbcmsg::kNullWithoutIndicator);
    }
    *indicator = SQL_NULL_DATA;
    if (terminator != 0 && bufferLength >= static_cast<long>(terminator)) std::memset(target, 0, terminator);
    done = 2;
    return rc;
  }
  if (plan.locator) {
    return rc = getLobData(static_cast<std::uint32_t>(column), h, app, value, bytes, target, bufferLength, indicator,
                           done);
  }
  const SQLLEN length = plan.fixedLength != odbcconv::kUnbounded ? static_cast<SQLLEN>(plan.fixedLength)
                                                                 : static_cast<SQLLEN>(bufferLength);
  const ConversionRoute route{plan.row, plan.column};
  const bool firstPart = done == 0;
  if (firstPart) {
    h.bytesReturned = 0;
    h.textRest = COLUMN_INFO::TextRest{};
  }
  const GetDataParts parts(h);
  if (cType != SQL_C_BINARY && piecewise(cType) && length < 2 * static_cast<SQLLEN>(terminator)) {
    // No room for a byte (a unit of wide text) beyond the terminator: the
    // length still to come is measured and nothing is taken from the value.
    if (remainingIsEmpty(h, value, bytes)) {
      if (indicator != nullptr) *indicator = 0;
      if (length >= static_cast<SQLLEN>(terminator)) {
        if (terminator != 0) std::memset(target, 0, terminator);
        done = 2;
        return rc;
      }
      // Not even the terminator fits: the empty text is cut, and a next call
      // with room hands it out.
      errList.vstoreError(odbcmsg::warning(odbcmsg::kValueTruncated));
      return rc;
    }
    const std::uint32_t returnedBefore = h.bytesReturned;
    SQLLEN out = 0;
    const unsigned int measured = odbcConvSQLtoC(*this, route, cType, value, nullptr, bytes, 0, h, app, out);
    h.bytesReturned = returnedBefore;
    if (measured != 0 && !odbcmsg::isWarning(measured)) return rc = measured;
    if (length >= static_cast<SQLLEN>(terminator) && terminator != 0) std::memset(target, 0, terminator);
    if (indicator != nullptr) *indicator = out;
    return rc;
  }
  const std::uint32_t returnedBefore = h.bytesReturned;
  const std::uint32_t cutBefore = h.textRest.cut;
  SQLLEN out = 0;
  const unsigned int converted =
      odbcConvSQLtoC(*this, route, cType, value, reinterpret_cast<unsigned char*>(target), bytes, length, h, app, out);
  if (converted != 0 && !odbcmsg::isWarning(converted)) {
    h.bytesReturned = returnedBefore;
    return rc = converted;
  }
  if (indicator != nullptr) *indicator = out;
  done = 1;
  // A part that took nothing of a value already begun (no byte of it, nor
  // of a character the last part ended inside of): everything was returned.
  if (!firstPart && h.bytesReturned == returnedBefore && h.textRest.cut == cutBefore) {
    errList.flags |= ERROR_LIST_INFO::kNoData;
    done = 2;
    return rc = 0;
  }
  bool more = false;
  if (piecewise(cType)) {
    const SQLLEN room = length - static_cast<SQLLEN>(terminator);
    more = out == SQL_NO_TOTAL || out > (room < 0 ? 0 : room);
  }
  if (!more) done = 2;
  return rc;
}
