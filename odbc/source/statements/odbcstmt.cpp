#include "statements/odbcstmt.hpp"

#include <cstdio>

#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt_connhook.hpp"
#include "statements/odbcstmt_diaghook.hpp"

// Cursor names come from a counter of the connection: an address would
// repeat after a statement is freed and tell the host about the process's
// memory.
STATEMENT_INFO::STATEMENT_INFO(CONNECT_INFO* conn)
    : odbcComm(kKindStmt, conn, &ownLock, &errList),
      connection(conn),
      errList(ERROR_LIST_INFO::kStatement, this, &ownLock, conn, this, this),
      appRowDesc(conn, this, &ownLock, &errList, DESCRIPTOR_INFO::kAllocAuto, DESCRIPTOR_INFO::kAppRow),
      appParamDesc(conn, this, &ownLock, &errList, DESCRIPTOR_INFO::kAllocAuto, DESCRIPTOR_INFO::kAppParam),
      impRowDesc(conn, this, &ownLock, &errList, DESCRIPTOR_INFO::kAllocAuto, DESCRIPTOR_INFO::kImpRow),
      impParamDesc(conn, this, &ownLock, &errList, DESCRIPTOR_INFO::kAllocAuto, DESCRIPTOR_INFO::kImpParam) {
  errList.odbcVersion3 = conn->errList.odbcVersion3;
  // A connection that asked for the host's own SQLSTATEs gets them on its
  // statements' records, the only ones a reply's SQLCA reaches.
  if (conn->reportHostSqlStates) errList.flags |= ERROR_LIST_INFO::kHostSqlState;
  odbcstmt::installDiagnosticsHooks(*this);
  copyCommFrom(*conn);
  takeConnectionSettings();
  applyConnectionDefaults();
  hostSystemObject = &conn->system;
  messageList = &errList;
  dateFormat = conn->opt.DFT;
  timeFormat = conn->opt.TFT;
  char generated[24];
  std::snprintf(generated, sizeof generated, "SQL_CUR%08X", conn->nextCursorNumber());
  nameCursor(generated);
  rpbId = conn->findRPB();
  statementHandleNumber = rpbId;
  odbcstmt::installConnectionHook(*conn);
}

STATEMENT_INFO::~STATEMENT_INFO() {
  // Attached user descriptors lose this statement's reference.
  for (DESCRIPTOR_INFO*& d : current_) {
    if (d->allocType == DESCRIPTOR_INFO::kAllocUser) odbcdesc::releaseAttached(d);
    d = nullptr;
  }
  if (rpbId != 0) connection->freeRPB(rpbId);
}

// Every call of the statement passes here: what nearly every call finds (no
// new settings, no descriptor of the application's) costs a comparison each.
void STATEMENT_INFO::callBegins() noexcept {
  if (callDepth_++ != 0) return;
  if (connection->settingsPublication() != settingsTaken_) takeConnectionSettings();
  if (userDescriptorAttached()) holdDescriptors(true);
}

void STATEMENT_INFO::ownStateCallBegins() noexcept {
  if (callDepth_++ != 0) return;
  takeConnectionSettings();
}

void STATEMENT_INFO::callEnds() noexcept {
  if (--callDepth_ == 0 && heldCount_ != 0) letDescriptorsGo();
}

// A cancel reads the statement's calls through its watch (RequestWatch).
odbcObject::CallWay STATEMENT_INFO::callEnters(odbcCallEntry& entry, bool cancellable, bool locked) noexcept {
  return requestWatch.callEnters(entry, cancellable, locked);
}

void STATEMENT_INFO::callDefers(odbcCallEntry& entry) noexcept { requestWatch.awaitCancelsBefore(entry); }

bool STATEMENT_INFO::callRuns(odbcCallEntry& entry) noexcept {
  entry.hadWork = holdsOwnWork();
  return requestWatch.callRuns(entry);
}

// The call runs (or is found ended) before it takes the descriptors it was
// given, so its wait for one that another statement's call holds is the
// running call's, which a cancel ends; a call ended before it ran takes none.
bool STATEMENT_INFO::callStarts(odbcCallEntry& entry) noexcept {
  if (!STATEMENT_INFO::callRuns(entry)) {
    ownStateCallBegins();
    return false;
  }
  STATEMENT_INFO::callBegins();
  return !requestWatch.callConsumed(entry);
}

// A call a cancel ended leaves the statement as the cancel of an idle one
// would, as the driver manager takes it to be: marked as a cancel's own
// work, so that a second cancel never asks the host to end the close.
void STATEMENT_INFO::callDone(odbcCallEntry& entry) {
  if (!requestWatch.callCancelled(entry) || !entry.endsWork) return;
  requestWatch.idleCancelBegins();
  struct Ends {
    RequestWatch& watch;
    ~Ends() { watch.idleCancelEnds(); }
  } ends{requestWatch};
  endOwnWork();
}

void STATEMENT_INFO::callLeaves(odbcCallEntry& entry) noexcept {
  requestWatch.callEnds(entry, entry.ran && !entry.hadWork && holdsOwnWork());
}

// The conversions read the options and the XML declaration of the copy.
// Asked at every call: the copy held is kept, without the connection's
// settings lock, while nothing was published since it was taken.
void STATEMENT_INFO::takeConnectionSettings() noexcept {
  if (settings_ != nullptr && connection->settingsPublication() == settingsTaken_) return;
  std::shared_ptr<const ConnectionSettings> now = connection->settings(settingsTaken_);
  if (now == settings_) return;
  settings_ = std::move(now);
  conversionOptions = &settings_->opt;
  xmlDeclarationBits = &settings_->xmlDeclaration;
}

void STATEMENT_INFO::takeSettingsBetweenCalls() noexcept {
  if (callDepth_ == 0) takeConnectionSettings();
}

std::shared_ptr<const ConnectionSettings> odbcstmt::settingsOf(const DESCRIPTOR_INFO& descriptor) {
  return descriptor.statement != nullptr ? descriptor.statement->settingsShared() : descriptor.connection->settings();
}

unsigned int STATEMENT_INFO::checkStateAndReset() {
  if (state < kAllocated || state > kExecuted) {
    return errList.fail(odbcmsg::kInvalidCursorState);
  }
  rowCount = 0;
  return 0;
}
