// SQLCancel on a statement waiting for data at execution: the dialogue ends,
// its gathered parts are dropped and the statement goes back to the state
// the driver manager moves its own record to.
#include "statements/odbcexec_dae.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

bool STATEMENT_INFO::awaitingData() const { return state == kExecuted && delayedParamState == 2; }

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
