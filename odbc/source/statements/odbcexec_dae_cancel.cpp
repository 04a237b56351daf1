// SQLCancel on an idle statement: a dialogue of data at execution ends (its
// gathered parts dropped, the statement back in the state the driver manager
// moves its own record to), or the open cursor closes.
#include "statements/odbcexec_dae.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"

void STATEMENT_INFO::endDataAtExec() {
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::None, nullptr, "odbcexec.endDataAtExec");
  dataAtExecValues.clear();
  delayedParam = -1;
  delayedParamState = 0;
  errList.flags &= static_cast<std::uint8_t>(~ERROR_LIST_INFO::kNeedData);
  currentRow = kNone;
  currentColumn = kNone;
  // A statement SQLPrepare prepared stays prepared; one SQLExecDirect ran is
  // back where it started.
  state = req.execDirect ? kAllocated : kPrepared;
}

// 0, a warning id (the host refused the close) or an error id (the link
// failed). Both work on the statement's own state alone, never on a
// descriptor or on the connection: the close request goes out as a fetch's
// does, under the statement's lock, through the connection's work queue.
unsigned int STATEMENT_INFO::endOwnWork() {
  if (awaitingData()) {
    endDataAtExec();
    return 0;
  }
  // A close the host refused closes here all the same: its failure comes
  // back as the warning closeCursor stored.
  if (state >= kResultOpen) return closeCursor(0xF1);
  return 0;
}
