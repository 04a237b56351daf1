// A pooled connection handed from one borrower to the next: the driver
// manager resets it in between, and asks whether it is still alive before it
// hands it out. Nothing of the last borrower may reach the next one: neither
// its open work (which the next commit would make permanent) nor an
// attribute it changed.
#include <sqlext.h>

#include "comm/PiCoServer.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"
#include "statements/odbcstmt.hpp"

void CONNECT_INFO::keepAttributesAfterConnect() {
  ChangeableAttributes& k = afterConnect;
  k.autocommit = autocommit;
  k.txnIsolation = txnIsolation;
  k.txnIsolationSet = txnIsolationSet;
  k.accessMode = accessMode;
  k.loginTimeout = loginTimeoutAttr;
  k.loginTimeoutSet = loginTimeoutSet;
  k.connectionTimeout = connectionTimeoutAttr;
  k.connectionTimeoutSet = connectionTimeoutSet;
  k.translateOption = translateOptionValue;
  k.translateLib = translateLib;
  k.quietMode = quietMode;
  for (int i = 0; i < 5; ++i) k.clientInfo[i] = clientInfo[i];
  k.concurrentAccessResolution = concurrentAccessResolution;
  k.xmlDeclaration = xmlDeclaration;
  k.xmlParse = xmlParse;
  k.clientCodePage = clientCodePage;
  k.metadataId = metadataId;
  k.datalinkAsType = datalinkAsType;
  k.cursorHold = cursorHold;
  k.option2102 = option2102;
  k.option2104 = option2104;
  k.option2105 = option2105;
  k.option2107 = option2107;
  k.trueAutocommit = opt.TRUEAUTOCOMMIT;
  k.trimChar = opt.TRIMCHAR;
  k.extColInfo = opt.EXTCOLINFO;
  k.debug = opt.DEBUG;
  k.datetimeToChar = opt.DATETIMETOCHAR;
  k.defaultBindType = defaultBindType;
  k.compression = compression;
  k.xaTxnTimeout = xaTxnTimeout;
  k.xaLockTimeout = xaLockTimeout;
  k.xaLooselyCoupled = xaLooselyCoupled;
  k.xaTimeoutsSet = xaTimeoutsSet;
  k.stmtDefaults = stmtDefaults;
  afterConnectKept = true;
}

namespace {

// The values the host holds no copy of: put back as they are.
void restoreLocalValues(CONNECT_INFO& c, const CONNECT_INFO::ChangeableAttributes& k) {
  c.accessMode = k.accessMode;
  c.loginTimeoutAttr = k.loginTimeout;
  c.loginTimeoutSet = k.loginTimeoutSet;
  c.connectionTimeoutAttr = k.connectionTimeout;
  c.connectionTimeoutSet = k.connectionTimeoutSet;
  c.translateOptionValue = k.translateOption;
  c.translateLib = k.translateLib;
  c.quietMode = k.quietMode;
  c.metadataId = k.metadataId;
  c.datalinkAsType = k.datalinkAsType;
  c.cursorHold = k.cursorHold;
  c.option2102 = k.option2102;
  c.option2104 = k.option2104;
  c.option2105 = k.option2105;
  c.option2107 = k.option2107;
  c.opt.TRIMCHAR = k.trimChar;
  c.opt.EXTCOLINFO = k.extColInfo;
  c.req.extColInfo = k.extColInfo;
  c.opt.DEBUG = k.debug;
  c.opt.DATETIMETOCHAR = k.datetimeToChar;
  c.defaultBindType = k.defaultBindType;
  c.compression = k.compression;
  c.xaTxnTimeout = k.xaTxnTimeout;
  c.xaLockTimeout = k.xaLockTimeout;
  c.xaLooselyCoupled = k.xaLooselyCoupled;
  c.xaTimeoutsSet = k.xaTimeoutsSet;
  c.stmtDefaults = k.stmtDefaults;
}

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

}  // namespace

unsigned int CONNECT_INFO::resetConnection() {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcattr.resetConnection");
  if (connState != kConnected || !afterConnectKept) return rc;
  auto keepFirst = [&](unsigned int r) {
    if (rc == 0 && r != 0 && !odbcmsg::isWarning(r)) rc = r;
  };
  for (STATEMENT_INFO* s : statements) {
    std::lock_guard<std::recursive_mutex> hold(s->ownLock);
    keepFirst(releaseStatement(*s));
  }
  const ChangeableAttributes& k = afterConnect;
  // A distributed transaction is its coordinator's to end; its branch and
  // the values that go with it stay as they are.
  const bool distributed = enlistedInDtc || xaRmid != 0 || xaFlag;
  if (!distributed && isConnected() && (!autocommit || uncommittedWork != 0)) keepFirst(endTransaction(SQL_ROLLBACK));
  uncommittedWork = 0;
  opt.TRUEAUTOCOMMIT = k.trueAutocommit;
  // Through the attributes themselves, so the host hears each change as an
  // application's own setting would tell it; the isolation first, while the
  // last borrower's commit mode still stands.
  auto set = [&](std::int32_t attribute, std::uint64_t value) {
    keepFirst(setConnectAttr(attribute, reinterpret_cast<void*>(static_cast<std::uintptr_t>(value)), 0));
  };
  if (!distributed && txnIsolation != k.txnIsolation) set(SQL_ATTR_TXN_ISOLATION, k.txnIsolation);
  if (!distributed && autocommit != k.autocommit) set(SQL_ATTR_AUTOCOMMIT, k.autocommit ? 1 : 0);
  static constexpr std::int32_t kClientInfo[5] = {1281, 1282, 1283, 1284, 2511};
  for (int i = 0; i < 5; ++i) {
    if (clientInfo[i] == k.clientInfo[i]) continue;
    std::wstring text = k.clientInfo[i];
    keepFirst(setConnectAttr(kClientInfo[i], text.data(), static_cast<long>(text.size() * sizeof(wchar_t))));
  }
  if (concurrentAccessResolution != k.concurrentAccessResolution) set(2595, k.concurrentAccessResolution);
  if (xmlDeclaration != k.xmlDeclaration) set(2145, k.xmlDeclaration);
  if (xmlParse != k.xmlParse) set(2146, k.xmlParse ? 1 : 0);
  if (clientCodePage != k.clientCodePage) set(2147, k.clientCodePage);
  // Whatever the host said, the next borrower reads the values of the
  // connect; a refusal above is the reset's result.
  if (!distributed) {
    autocommit = k.autocommit;
    txnIsolation = k.txnIsolation;
  }
  txnIsolationSet = k.txnIsolationSet;
  restoreLocalValues(*this, k);
  return rc;
}

bool CONNECT_INFO::connectionDead() {
  if (!isConnected()) return true;
  if (queue != nullptr && !queue->peerClosed()) return false;
  // Known now: the next call fails at once instead of sending on it.
  markDisconnected();
  return true;
}
