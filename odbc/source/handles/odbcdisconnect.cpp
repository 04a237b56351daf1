/*
 * Empties a connection's statement list from the back, relying on freeStmtHandle to unlist each
 * statement it frees, and stops at the first failure.
 */
#include "handles/odbcdisconnect.hpp"

#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"

namespace odbchandles {

unsigned int freeStmtHandles(CONNECT_INFO& c) {
  unsigned int rc = 0;
  while (!c.statements.empty()) {
    STATEMENT_INFO* s = c.statements.back();
    if (c.freeStmtHandle(s) != 0) {
      return rc = c.errList.fail(odbcmsg::kStatementNotFreed);
    }
  }
  return rc;
}

}  // namespace odbchandles
