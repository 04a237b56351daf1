// XA: the switch a transaction manager asks the driver for, and the
// registration of a connection as an XA resource manager with the core
// library.
#include "connection/odbcmts.hpp"

#include <algorithm>
#include <cstring>

#include "connection/odbcconn.hpp"
#include "frame/odbcwipe.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctext.hpp"
#include "frame/odbctrcd.hpp"
#include "tqzxa.h"

namespace {

constexpr unsigned long kDatabaseService = 5;
// These two attribute numbers tell buildXaOptions and updateTheRMID which single timeout to pass
// on.
constexpr std::uint32_t kAttrTxnTimeout = 2140;
constexpr std::uint32_t kAttrLockTimeout = 2141;
constexpr int kXaInvalid = -5;

void traceLine(const char* text) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << text << std::endl;
}

}  // namespace

unsigned int MTS_INFO::EnlistInDTC(void*) { return odbcmsg::kDtcNotSupported; }

namespace odbcmts {

int GetXaSwitch(unsigned long, xa_switch_t** out) noexcept {
  // Exported to transaction managers: nothing may leave it as an exception
  // (the trace can throw when memory runs out).
  try {
    // The trace object is given the address of rc, so rc is declared first to outlive it, and each
    // return assigns rc before the trace object is destroyed.
    int rc = 0;
    PiSvDTrace trace(dTraceODBC, PiSvDTrace::Int, &rc, "odbcmts.GetXaSwitch");
    if (out == nullptr) return rc = kXaInvalid;
    *out = &g_tqzGlobalXASwitch;
    return rc;
  } catch (...) {
    return XAER_RMERR;
  }
}

}  // namespace odbcmts

// The database name goes into its 19-byte slot as narrow text of at most 18
// bytes, cut on a whole character and terminated: the form in which the
// core library reads it.
void CONNECT_INFO::buildXaOptions(void* out, std::uint32_t onlyAttribute) const {
  tqzXA_addRMID_Options& o = *static_cast<tqzXA_addRMID_Options*>(out);
  // Clearing the whole structure also supplies the terminator of dbn, since at most sizeof o.dbn -
  // 1 bytes are copied into it.
  std::memset(&o, 0, sizeof o);
  // Zero asks for the full set of options; an attribute number asks for that one timeout only. A
  // timeout of 0 sets no flag in either case.
  if (onlyAttribute == 0) {
    if (databaseNameSet || !databaseName.empty()) {
      const std::string name = odbctext::toNarrow(databaseName);
      const std::size_t n = odbctext::wholeCharPrefix(name.data(), name.size(), sizeof o.dbn - 1);
      if (n > 0) {
        std::memcpy(o.dbn, name.data(), n);
        o.opts |= TQZXA_OPT_DBN;
      }
    }
    if (xaTxnTimeout != 0) {
      o.opts |= TQZXA_OPT_RMTO;
      o.rmto = xaTxnTimeout;
    }
    if (xaLockTimeout != 0) {
      o.opts |= TQZXA_OPT_RMLK;
      o.rmlk = xaLockTimeout;
    }
  } else if (onlyAttribute == kAttrLockTimeout && xaLockTimeout != 0) {
    o.opts |= TQZXA_OPT_RMLK;
    o.rmlk = xaLockTimeout;
  } else if (onlyAttribute == kAttrTxnTimeout && xaTxnTimeout != 0) {
    o.opts |= TQZXA_OPT_RMTO;
    o.rmto = xaTxnTimeout;
  }
  // Loose coupling is passed in both modes, whichever attribute was asked for.
  if (xaLooselyCoupled != 0) o.opts |= TQZXA_OPT_LCS;
}

// Registers the stored xaRmid with the core library and then sets up the transaction state.
// Without an rmid it does nothing and reports success.
unsigned int CONNECT_INFO::activateXA() {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcmts.activateXA");
  if (xaRmid == 0) return rc;
  traceLine("Activating XA");
  tqzXA_addRMID_Options options;
  buildXaOptions(&options);
  char openString[TQZXA_OPENSTRING_SIZE] = {};
  const int xa = tqzXA_addRMID(static_cast<int>(xaRmid), systemHandle, kDatabaseService, &options, openString);
  // Nothing here uses the open string, so it is wiped at once, before the result is tested, and
  // the failure path is covered too.
  odbcwipe::wipe(openString, sizeof openString);
  if (xa != 0) {
    traceLine("Could not add rmid to our list");
    return rc = errList.fail(odbcmsg::kXaRegistrationFailed);
  }
  // Set only once the registration has succeeded; setXArmid clears it before calling here.
  xaFlag = true;
  if (opt.TRUEAUTOCOMMIT != 2) return rc = setHostAutocommitIsolationLevel(true, 0);
  return rc = setTransactionIfNeeded();
}

// Registers an rmid without touching xaRmid or xaFlag, and returns the length of the open string.
// A result of 0 can mean failure, but also success with a null openString. activateXA passes a
// buffer of TQZXA_OPENSTRING_SIZE bytes for the same call.
std::size_t CONNECT_INFO::addTheRMID(std::uint32_t rmid, char* openString) {
  tqzXA_addRMID_Options options;
  buildXaOptions(&options);
  if (tqzXA_addRMID(static_cast<int>(rmid), systemHandle, kDatabaseService, &options, openString) != 0)
    return 0;
  return openString == nullptr ? 0 : std::strlen(openString);
}

unsigned int CONNECT_INFO::updateTheRMID(std::uint32_t rmid, std::uint32_t attribute, std::uint32_t value) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcmts.updateTheRMID");
  tqzXA_addRMID_Options options;
  std::memset(&options, 0, sizeof options);
  // The new value comes from the argument, not from the connection's own timeout fields, which
  // stay unchanged. A zero value sets no flag.
  if (attribute == kAttrLockTimeout && value != 0) {
    options.opts |= TQZXA_OPT_RMLK;
    options.rmlk = value;
  } else if (attribute == kAttrTxnTimeout && value != 0) {
    options.opts |= TQZXA_OPT_RMTO;
    options.rmto = value;
  }
  if (xaLooselyCoupled != 0) options.opts |= TQZXA_OPT_LCS;
  if (tqzXA_addRMID(static_cast<int>(rmid), 0, 0, &options, nullptr) != 0) {
    errList.vstoreError(odbcmsg::kXaRegistrationFailed);
    rc = odbcmsg::kXaRegistrationFailed;
  }
  return rc;
}

unsigned int CONNECT_INFO::setXArmid(std::uint32_t rmid) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcmts.setXArmid");
  const bool open = connState == kConnected;
  if (rmid != 0) {
    // The old id has to be removed before the next line overwrites it, as it is kept nowhere else
    // here.
    if (open && xaRmid != 0) tqzXA_deleteRMID(static_cast<int>(xaRmid));
    xaRmid = rmid;
    xaFlag = false;
    // On a connection that is not open the rmid is only stored, and registering it is left to a
    // later activateXA.
    if (open) rc = activateXA();
    return rc;
  }
  if (xaRmid != 0) tqzXA_deleteRMID(static_cast<int>(xaRmid));
  xaRmid = 0;
  xaFlag = false;
  // With the rmid gone, an open connection gets its ordinary transaction state back, by the same
  // TRUEAUTOCOMMIT choice as in activateXA.
  if (open) rc = opt.TRUEAUTOCOMMIT != 2 ? setHostAutocommitIsolationLevel(true, 1) : setTransactionIfNeeded();
  return rc;
}
