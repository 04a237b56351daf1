// SQLSetPos on the one row the driver positions on, and SQLMoreResults:
// the next result set of a CALL, or the end of the results.
#include <sqlext.h>

#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcparse.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

unsigned int STATEMENT_INFO::setPos(unsigned long row, unsigned int operation) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcfetch.setPos");
  if (attrs.previousRowsetSize == 0) {
    return rc = errList.fail(odbcmsg::kInvalidNullPointer);
  }
  if (state < kResultOpen) {
    return rc = errList.fail(odbcmsg::kInvalidCursorState);
  }
  if (req.subKind >= 2 && req.subKind <= 10) {
    return rc = errList.fail(odbcmsg::kInvalidSqlDataType);
  }
  if (row == 1 && operation == SQL_POSITION) return rc;
  if (row == 1 && operation == SQL_REFRESH && req.scrollable) return rc = refreshFirstRow();
  // Only the first row can be positioned on; a refresh needs a cursor that
  // can go back to it.
  return rc = errList.fail(odbcmsg::kNotSupported);
}

unsigned int STATEMENT_INFO::moreResults() {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcfetch.moreResults");
  if (callWithResultSets && req.resultSetsLeft > 0 && state >= kResultOpen) {
    --req.resultSetsLeft;
    // The open that made the current result set ready for fetching took it
    // for a SELECT; the next one is opened as a result set of the CALL.
    statementKind = static_cast<std::int32_t>(sqlkind::kCall);
    if ((rc = odbcClose(0xF2)) != 0) return rc;
    req.cursorPosition = 0;
    req.hostCursorClosed = false;
    req.endOfDataPending = false;
    replies[0].freeServerDataStream();
    replies[1].freeServerDataStream();
    if ((rc = odbcOpen(nullptr, 0)) != 0) return rc;
    return rc = openNextResultSet();
  }
  // The cursor goes, whatever its close says: a failed close is a warning.
  const unsigned int closed = closeCursor(0xF1);
  if (closed != 0 && !odbcmsg::isWarning(closed)) return rc = closed;
  errList.flags |= ERROR_LIST_INFO::kRecords | ERROR_LIST_INFO::kNoData;
  return rc;
}

unsigned int STATEMENT_INFO::openNextResultSet() {
  ParameterPointers& pp = currentReply();
  if (pp.dataFormat == nullptr) {
    return errList.fail(odbcmsg::kMalformedReply);
  }
  // The open described the result set and took its first block (when it
  // asked for one) into the columns it described: the statement stands as
  // after the execute that opened the first set. Described again, the
  // columns would lose that block; prepared as a catalog result, an open
  // without rows would read as an empty result.
  req.subKind = 1;
  state = kResultOpen;
  return 0;
}
