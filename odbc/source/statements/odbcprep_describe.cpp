// SQLDescribeParam's answer from the implementation parameter descriptor,
// and the close of a statement's cursor.
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcparse.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace {

constexpr std::int16_t kHostDecFloat = 996;

bool sizeIsPrecision(SQLSMALLINT type) {
  switch (type) {
    case SQL_BIGINT: case SQL_NUMERIC: case SQL_DECIMAL: case SQL_INTEGER: case SQL_SMALLINT: case SQL_FLOAT:
    case SQL_REAL: case SQL_DOUBLE: case SQL_TYPE_DATE: case SQL_TYPE_TIME: case SQL_TYPE_TIMESTAMP:
      return true;
    default:
      return false;
  }
}

}  // namespace

unsigned int STATEMENT_INFO::describeParam(unsigned int number, SQLSMALLINT& type, SQLULEN& size,
                                           SQLSMALLINT& digits, SQLSMALLINT& nullable) {
  DESCRIPTOR_INFO& ipdDesc = ipd();
  if (number == 0 || number > req.markerCount || number > ipdDesc.records.count ||
      number >= ipdDesc.records.allocated()) {
    return errList.fail(odbcmsg::kInvalidDescriptorIndex);
  }
  const COLUMN_INFO& r = ipdDesc.records[number];
  const CONNECT_INFO::Options& opt = settings().opt;
  type = r.type;
  size = sizeIsPrecision(type) ? static_cast<SQLULEN>(r.precision) : static_cast<SQLULEN>(r.columnLength);
  digits = r.scale;
  nullable = r.nullable;
  if (opt.GRAPHIC >= 2 && r.doubleByte && (type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_LONGVARCHAR)) {
    size *= 2;
  }
  if ((type == SQL_TYPE_DATE && (opt.DATETIMETOCHAR & 0x01)) || (type == SQL_TYPE_TIME && (opt.DATETIMETOCHAR & 0x02)) ||
      (type == SQL_TYPE_TIMESTAMP && (opt.DATETIMETOCHAR & 0x04))) {
    type = SQL_CHAR;
  }
  if (!errList.odbcVersion3) {
    if (type == SQL_WLONGVARCHAR) type = SQL_LONGVARCHAR;
    if (type == SQL_WVARCHAR) type = SQL_VARCHAR;
    if (type == SQL_WCHAR) type = SQL_CHAR;
  }
  if (r.sqlType == kHostDecFloat) {
    if (opt.MAPDECIMALFLOATDESCRIBE == 1) {
      type = SQL_VARCHAR;
      size = r.length == 16 ? 42 : 23;
    } else if (opt.MAPDECIMALFLOATDESCRIBE == 3) {
      type = SQL_DOUBLE;
      size = 15;
    }
  }
  return 0;
}

unsigned int STATEMENT_INFO::closeCursor(std::uint8_t reason) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcprep.closeCursor");
  const auto k = static_cast<std::uint32_t>(statementKind);
  const bool cursorKind = k == sqlkind::kSelect || (k == sqlkind::kCall && callWithResultSets);
  const bool subKindWithCursor = req.subKind == 1 || req.subKind == 8 || req.subKind == 9;
  // A cursor the host closed itself (return code 700, or 701 with the last
  // block) gets no close request.
  const bool closedByHost =
      req.hostCursorClosed || (fetch.cursorClosed && (lastReturnCode == 700 || lastReturnCode == 701));
  // With the host link lost the host's cursor went with its job: the close
  // is local, so the application's state moves on and the handle can go.
  if (req.rpbCreated && cursorKind && subKindWithCursor && state >= kExecuted && !closedByHost && isConnected()) {
    // A close the host refused leaves nothing open here: it is reported as a warning.
    rc = odbcClose(reason, true);
    // A cancel ended the call before its close went (or the host ended the
    // close): the cursor is still open at the host, and stays open here, for
    // the cancel's own close to end (STATEMENT_INFO::callDone) or a later
    // close.
    if (rc == odbcmsg::kOperationCancelled) return rc;
  }
  replies[0].freeServerDataStream();
  replies[1].freeServerDataStream();
  fetch.reset();
  delimitedNames = DelimitedNames{};
  req.cursorPosition = 0;
  req.pendingCode = 0;
  req.endOfDataPending = false;
  req.hostCursorClosed = false;
  state = (req.prepared && !req.execDirect) ? kPrepared : kAllocated;
  lastErrorClass = 0;
  lastReturnCode = 0;
  return rc;
}
