// SQLExecDirect's statement side: the text prepared, and run at once by
// execute immediate when it is a simple statement; otherwise executed as a
// prepared statement. The execution of a prepared statement here covers
// statements without parameter values: a SELECT is opened, anything else
// goes out as an execute without parameter data. Parameter values, output
// parameters and the fetch of the opened rows build on odbcExecute.
#include "odbcconn.hpp"
#include "odbcmsgids.hpp"
#include "odbcparse.hpp"
#include "odbcstmt.hpp"
#include "odbctrcd.hpp"

namespace {

constexpr unsigned int kParameterCountWrong = 30007;  // 07002

// A method's result as the entry points take it: a stored warning is no failure.
unsigned int failureOnly(unsigned int rc) { return odbcmsg::isWarning(rc) ? 0 : rc; }

}  // namespace

unsigned int STATEMENT_INFO::execDirect(const wchar_t* text, std::size_t chars) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcexec.execDirect");
  if (state >= kResultOpen) {
    errList.vstoreError(odbcmsg::kInvalidCursorState);
    return rc = odbcmsg::kInvalidCursorState;
  }
  req.execDirect = true;
  if (text == nullptr || chars == 0) {
    errList.vstoreError(odbcmsg::kInvalidBufferLength);
    return rc = odbcmsg::kInvalidBufferLength;
  }
  if (!IsStmtPrepareable()) return rc = odbcmsg::kInvalidCursorState;
  req.describeExtended = true;
  rc = failureOnly(prepare(text, chars * sizeof(wchar_t), false));
  if (rc != 0) return rc;
  return rc = odbcExecute();
}

unsigned int STATEMENT_INFO::odbcExecute() {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcexec.odbcExecute");
  if (state >= kResultOpen) {
    errList.vstoreError(odbcmsg::kInvalidCursorState);
    return rc = odbcmsg::kInvalidCursorState;
  }
  const auto k = static_cast<std::uint32_t>(statementKind);
  if (!IsStmtPrepAndExecType()) {
    // Run at prepare by execute immediate; a procedure's first result set
    // is open already.
    state = (k == sqlkind::kSelect || (k == sqlkind::kCall && callWithResultSets)) ? kResultOpen : kExecuted;
    return rc;
  }
  const std::uint32_t sent = req.markerCount - (returnValueMarker && req.markerCount > 0 ? 1 : 0);
  if (sent > 0) {
    // Parameter values are not sent by this path yet: unbound markers are
    // the application's error, bound ones are not supported.
    rc = apd().records.count < req.markerCount ? kParameterCountWrong : odbcmsg::kNotSupported;
    errList.vstoreError(rc);
    return rc;
  }
  const std::uint16_t oldState = state;
  if (k == sqlkind::kSelect) {
    if (req.cursorNameSent != cursorName) {
      rc = changeSQLRPB(nullptr, 0, cursorName, std::char_traits<char>::length(cursorName));
      if (rc != 0) return rc;
    }
    req.requestKind = 3;
    rc = failureOnly(odbcOpen(nullptr, 0));
    if (rc != 0) {
      state = oldState;
      return rc;
    }
    state = kResultOpen;
    return rc;
  }
  req.requestKind = 4;
  rc = failureOnly(flowExecute(nullptr, 0, 0));
  ParameterPointers& pp = currentReply();
  if (rc != 0) {
    pp.freeServerDataStream();
    return rc;
  }
  std::uint32_t rows = 0;
  if (pp.sqlca == nullptr) {
    req.rowsAffected = -1;
  } else if (odbcreq::sqlcaU32(pp.sqlca, odbcreq::kSqlcaErrd3, rows)) {
    req.rowsAffected = rows;
  } else {
    pp.freeServerDataStream();
    errList.vstoreError(odbcmsg::kMalformedReply);
    return rc = odbcmsg::kMalformedReply;
  }
  errList.flags |= ERROR_LIST_INFO::kRowCountKnown;
  const bool nothingChanged = pp.errorClass == 1 && pp.returnCode == 100;
  if (pp.sqlca != nullptr && (k == sqlkind::kUpdate || k == sqlkind::kDelete) && (rows == 0 || nothingChanged) &&
      errList.odbcVersion3) {
    req.rowsAffected = 0;
    errList.flags |= ERROR_LIST_INFO::kNoData;
    errList.flags &= static_cast<std::uint8_t>(~ERROR_LIST_INFO::kWarningStored);
  }
  pp.freeServerDataStream();
  state = kExecuted;
  return rc;
}
