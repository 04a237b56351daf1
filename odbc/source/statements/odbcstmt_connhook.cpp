// What a connection asks of its statements: an attribute set on each, one
// freed, and what the end of a transaction and a pool reset do to them. Each
// runs under the connection's lock; the work on a statement runs as a call
// of the statement's, with its descriptors held and the settings in force.
#include "statements/odbcstmt_connhook.hpp"

#include <algorithm>
#include <mutex>

#include "connection/odbcconn.hpp"
#include "frame/odbc_inside.hpp"
#include "frame/odbchandle.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"

namespace odbcstmt {

namespace {

// A cursor closed and what the host keeps for the statement let go; the
// statement must be prepared again. Over a lost link only the local state
// goes (the host's went with its job).
unsigned int releaseStatement(STATEMENT_INFO& s) {
  unsigned int rc = 0;
  if (s.awaitingData()) s.endDataAtExec();
  if (s.state >= STATEMENT_INFO::kExecuted) rc = s.closeCursor(0xF1);
  if (odbcmsg::isWarning(rc)) rc = 0;
  if (s.isConnected()) {
    if (rc == 0 && s.req.pmDescSent) rc = s.deletePMDesc();
    if (rc == 0 && s.req.rpbCreated) rc = s.deleteSQLRPB();
  }
  s.req.rpbCreated = false;
  s.req.pmDescSent = false;
  s.req.prepared = false;
  s.state = STATEMENT_INFO::kAllocated;
  return rc;
}

// A statement's lock and its call, for work the connection does on it.
class StatementCall {
 public:
  explicit StatementCall(STATEMENT_INFO& s) : lock_(s.ownLock), end_(s) { s.callBegins(); }

 private:
  std::lock_guard<odbcRecursiveLock> lock_;
  CallEnd end_;
};

// Stateless, so one serves every connection.
class ConnectionStatements final : public CONNECT_INFO::StatementsHook {
 public:
  unsigned int setAttribute(STATEMENT_INFO& s, std::int32_t attribute, void* value) const override {
    const StatementCall call(s);
    return s.setAttr(attribute, value, 0, s.errList);
  }
  // Undoes what odbchandles::allocStmt registered; the statement is found
  // from the end of the list, where a short-lived one was put.
  void freeStatement(CONNECT_INFO& c, STATEMENT_INFO& s) const override {
    s.freed.store(true, std::memory_order_release);
    auto it = std::find(c.statements.rbegin(), c.statements.rend(), &s);
    if (it != c.statements.rend()) c.statements.erase(std::next(it).base());
    for (DESCRIPTOR_INFO* desc : {&s.appRowDesc, &s.appParamDesc, &s.impRowDesc, &s.impParamDesc}) {
      htoobj::free(desc->handle);
    }
    htoobj::free(s.handle);
    // A handler that found the statement before it left the table may note
    // a cancel of it until its reading is over; after that none begins,
    // and the calls kept outside for one go on (to find the handle freed).
    odbcinside::awaitHandlerReads();
    s.requestWatch.dropNote();
    odbcObject::dropCreationReference(&s);
  }
  void cursorsClosed(CONNECT_INFO& c) const override {
    for (STATEMENT_INFO* s : c.statements) {
      std::lock_guard<odbcRecursiveLock> hold(s->ownLock);
      s->state = STATEMENT_INFO::kAllocated;
      s->currentRow = STATEMENT_INFO::kNone;
      s->req.cursorPosition = 0;
      s->fetch.getDataRow = 0;
    }
  }
  // Every statement is released, whatever an earlier one's outcome.
  unsigned int releaseAll(CONNECT_INFO& c) const override {
    unsigned int rc = 0;
    for (STATEMENT_INFO* s : c.statements) {
      const StatementCall call(*s);
      const unsigned int r = releaseStatement(*s);
      if (rc == 0 && r != 0 && !odbcmsg::isWarning(r)) rc = r;
    }
    return rc;
  }
};

const ConnectionStatements kHook{};

}  // namespace

void installConnectionHook(CONNECT_INFO& c) { c.statementsHook.store(&kHook, std::memory_order_release); }

}  // namespace odbcstmt
