// Ending a transaction: commit and rollback requests of a connection, and
// SQLEndTran's work on one connection or on every connection of an
// environment.
#include "connection/odbctxn.hpp"

#include <algorithm>
#include <atomic>

#include "connection/odbcconn.hpp"
#include "datastream/odbcds_exclusive.hpp"
#include "datastream/odbcds_reply.hpp"
#include "frame/odbcenv.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"

namespace {

constexpr std::uint16_t kCommit = 0x1807;
constexpr std::uint16_t kRollback = 0x1808;

std::atomic<void (*)(CONNECT_INFO&)> g_endedHook{nullptr};

// Raises a ticket mark to at least the given ticket.
void raise(std::atomic<std::uint64_t>& mark, std::uint64_t ticket) noexcept {
  std::uint64_t seen = mark.load(std::memory_order_relaxed);
  while (seen < ticket && !mark.compare_exchange_weak(seen, ticket, std::memory_order_acq_rel)) {
  }
}

}  // namespace

void odbctxn::setEndedHookForTesting(void (*hook)(CONNECT_INFO&)) noexcept {
  g_endedHook.store(hook, std::memory_order_release);
}

void CONNECT_INFO::noteWork(std::uint64_t ticket) noexcept { raise(lastWork_, ticket); }

void CONNECT_INFO::noteEnded(std::uint64_t ticket) noexcept { raise(ended_, ticket); }

void CONNECT_INFO::forgetWork() noexcept {
  noteEnded(std::max(lastWork_.load(std::memory_order_acquire), ticketsIssued.load(std::memory_order_acquire)));
}

bool CONNECT_INFO::hasUncommittedWork() const noexcept {
  return lastWork_.load(std::memory_order_acquire) > ended_.load(std::memory_order_acquire);
}

// A successful end notes its own ticket. The queue stays held until then, so
// no other request comes between the end and a host message read for its
// reply, and the ticket the connection kept is the end's or that read's.
static unsigned int endRequest(CONNECT_INFO& c, std::uint16_t requestID) {
  unsigned int rc = c.beginRequest(0xE004, requestID, 0x80000000u, 48);
  if (rc == 0) rc = c.addByteParam(0x380F, c.cursorHold != 0 ? 1 : 0);
  if (rc != 0) {
    return c.errList.fail(rc);
  }
  ExclusiveAccess hold(c);
  ParameterPointers pp;
  rc = c.issueDataStream(pp);
  pp.freeServerDataStream();
  if (rc == 0) c.noteEnded(c.lastTicket);
  return rc;
}

unsigned int CONNECT_INFO::odbcCommit() {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcexec.odbcCommit");
  return rc = endRequest(*this, kCommit);
}

unsigned int CONNECT_INFO::odbcRollback() {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcexec.odbcRollback");
  return rc = endRequest(*this, kRollback);
}

unsigned int CONNECT_INFO::endTransaction(unsigned int completionType) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcexec.CONNECT_INFO::endTransaction");
  if (completionType != SQL_COMMIT && completionType != SQL_ROLLBACK) {
    return rc = errList.fail(odbcmsg::kInvalidTransactionOperation);
  }
  if (xaFlag || xaRmid != 0) {
    return rc = errList.fail(odbcmsg::kEnlistedInXa);
  }
  if (refCount.load() >= 3) {
    return rc = errList.fail(odbcmsg::kConnectionBusy);
  }
  if (connState != kConnected) {
    return rc = errList.fail(odbcmsg::kConnectionNotOpen);
  }
  // Skipped, the host has committed each statement as it ran.
  const bool skip = opt.TRUEAUTOCOMMIT == 2 && (autocommit || (!forceCommit && commitMode == 0));
  if (skip) {
    forgetWork();
  } else {
    rc = completionType == SQL_COMMIT ? odbcCommit() : odbcRollback();
    if (rc == 0 && opt.TRUEAUTOCOMMIT == 2) {
      cmtFollowsCommitMode();
      rc = setTransactionIfNeeded();
    }
  }
  if (void (*hook)(CONNECT_INFO&) = g_endedHook.load(std::memory_order_acquire)) hook(*this);
  // The end may have moved the commit level, and the package's suffix with it.
  publishSettings();
  if (cursorHold == 0) {
    const StatementsHook* hook = statementsHook.load(std::memory_order_acquire);
    if (hook != nullptr) hook->cursorsClosed(*this);
  }
  return rc;
}

// The connections are taken under the environment's lock with a reference
// each, and ended one at a time under their own lock: no lock of the handle
// table or of the environment is held while a connection talks to the host.
unsigned int odbctxn::endTransaction(ENVIRONMENT_INFO& env, unsigned int completionType) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcexec.ENVIRONMENT_INFO::endTransaction");
  std::vector<CONNECT_INFO*> taken;
  {
    // A refusal is a record of the environment's list, which other threads
    // read and clear under this lock.
    std::lock_guard<odbcRecursiveLock> hold(env.ownLock);
    if (completionType != SQL_COMMIT && completionType != SQL_ROLLBACK) {
      return rc = env.errList.fail(odbcmsg::kInvalidTransactionOperation);
    }
    if (env.refCount.load() >= 3) {
      return rc = env.errList.fail(odbcmsg::kConnectionBusy);
    }
    taken.reserve(env.connections.size());
    for (CONNECT_INFO* c : env.connections) {
      c->addref();
      taken.push_back(c);
    }
  }
  for (CONNECT_INFO* c : taken) {
    if (rc == 0) {
      std::lock_guard<odbcRecursiveLock> hold(c->ownLock);
      if (c->errList.count() > 0) c->errList.yesclear();
      // A connection that is not open has no transaction to end.
      if (c->connState == CONNECT_INFO::kConnected) rc = c->endTransaction(completionType);
    }
    odbcObject::release(c);
  }
  return rc;
}
