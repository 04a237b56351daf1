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

namespace {

// The values the host holds no copy of, each paired with its kept copy: one
// list serves both the keeping after connect and the putting back.
template <class Pair>
void eachLocalValue(CONNECT_INFO& c, CONNECT_INFO::ChangeableAttributes& k, Pair pair) {
  pair(c.accessMode, k.accessMode);
  pair(c.loginTimeoutAttr, k.loginTimeout);
  pair(c.loginTimeoutSet, k.loginTimeoutSet);
  pair(c.connectionTimeoutAttr, k.connectionTimeout);
  pair(c.connectionTimeoutSet, k.connectionTimeoutSet);
  pair(c.translateOptionValue, k.translateOption);
  pair(c.translateLib, k.translateLib);
  pair(c.quietMode, k.quietMode);
  pair(c.metadataId, k.metadataId);
  pair(c.datalinkAsType, k.datalinkAsType);
  pair(c.cursorHold, k.cursorHold);
  pair(c.option2102, k.option2102);
  pair(c.option2104, k.option2104);
  pair(c.option2105, k.option2105);
  pair(c.option2107, k.option2107);
  pair(c.opt.TRIMCHAR, k.trimChar);
  pair(c.opt.EXTCOLINFO, k.extColInfo);
  pair(c.opt.DEBUG, k.debug);
  pair(c.opt.DATETIMETOCHAR, k.datetimeToChar);
  pair(c.defaultBindType, k.defaultBindType);
  pair(c.compression, k.compression);
  pair(c.xaTxnTimeout, k.xaTxnTimeout);
  pair(c.xaLockTimeout, k.xaLockTimeout);
  pair(c.xaLooselyCoupled, k.xaLooselyCoupled);
  pair(c.xaTimeoutsSet, k.xaTimeoutsSet);
  pair(c.stmtDefaults, k.stmtDefaults);
}

}  // namespace

void CONNECT_INFO::keepAttributesAfterConnect() {
  ChangeableAttributes& k = afterConnect;
  // The values the host holds, put back through the attributes at a reset.
  k.autocommit = autocommit;
  k.txnIsolation = txnIsolation;
  k.txnIsolationSet = txnIsolationSet;
  for (int i = 0; i < 5; ++i) k.clientInfo[i] = clientInfo[i];
  k.concurrentAccessResolution = concurrentAccessResolution;
  k.xmlDeclaration = xmlDeclaration;
  k.xmlParse = xmlParse;
  k.clientCodePage = clientCodePage;
  k.trueAutocommit = opt.TRUEAUTOCOMMIT;
  eachLocalValue(*this, k, [](const auto& live, auto& kept) { kept = live; });
  afterConnectKept = true;
}

namespace {

// The values the host holds no copy of: put back as they are.
void restoreLocalValues(CONNECT_INFO& c, CONNECT_INFO::ChangeableAttributes& k) {
  eachLocalValue(c, k, [](auto& live, const auto& kept) { live = kept; });
  c.req.extColInfo = k.extColInfo;
}

}  // namespace

unsigned int CONNECT_INFO::resetConnection() {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcattr.resetConnection");
  if (connState != kConnected || !afterConnectKept) return rc;
  auto keepFirst = [&](unsigned int r) {
    if (rc == 0 && r != 0 && !odbcmsg::isWarning(r)) rc = r;
  };
  const StatementsHook* hook = statementsHook.load(std::memory_order_acquire);
  if (hook != nullptr) keepFirst(hook->releaseAll(*this));
  ChangeableAttributes& k = afterConnect;
  // A distributed transaction is its coordinator's to end; its branch and
  // the values that go with it stay as they are.
  const bool distributed = enlistedInDtc || xaRmid != 0 || xaFlag;
  if (!distributed && isConnected() && (!autocommit || hasUncommittedWork())) keepFirst(endTransaction(SQL_ROLLBACK));
  // Whatever the rollback said, the next borrower has no work of the last.
  forgetWork();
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
