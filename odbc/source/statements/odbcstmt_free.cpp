// SQLFreeStmt's SQL_UNBIND and SQL_RESET_PARAMS: the application's bound
// columns and parameters let go.
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

unsigned int STATEMENT_INFO::unbind() {
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::None, nullptr, "odbcstmt.unbind");
  DESCRIPTOR_INFO& rows = ard();
  for (unsigned long i = rows.records.count; i >= 1; --i) {
    if (i < rows.records.allocated()) rows.records[i].dataPtr = nullptr;
  }
  return rows.setCount(0, errList);
}

unsigned int STATEMENT_INFO::resetParams() {
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::None, nullptr, "odbcstmt.resetParams");
  DESCRIPTOR_INFO& params = apd();
  for (unsigned long i = 1; i <= params.records.count && i < params.records.allocated(); ++i) {
    params.records[i].flags = 0;
  }
  // What this statement's own dialogue gathered goes with the bindings.
  dataAtExecValues.clear();
  return params.setCount(0, errList);
}
