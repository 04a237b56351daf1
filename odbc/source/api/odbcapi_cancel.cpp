// SQLCancel, and the cancel it makes of a statement.
#include <mutex>

#include "api/odbc_cancel.hpp"
#include "connection/odbcconn.hpp"
#include "connection/odbcconn_cancel.hpp"
#include "frame/odbc_boundary.hpp"
#include "frame/odbc_inside.hpp"
#include "frame/odbcapi.hpp"
#include "frame/odbchandle.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"
#include "statements/odbcstmt.hpp"

namespace {

// Records an idle cancel leaves standing (cancelIdle) go aside while it
// works, so that what it stores is never mixed with them. They stand again
// as they were, records and header, and the cancel's own warnings go with
// them, unless the cancel fails: an SQL_ERROR must have its record, and the
// cancel's takes their place. A noted cancel answers nobody: they always
// stand again, an escaped exception's way out included.
class Standing {
 public:
  Standing(ERROR_LIST_INFO& list, bool noted) noexcept : list_(list), kept_(list.count() > 0), putBack_(noted) {
    if (kept_) aside_ = list.setAside();
  }
  Standing(const Standing&) = delete;
  Standing& operator=(const Standing&) = delete;
  ~Standing() {
    if (kept_ && putBack_) list_.putBack(std::move(aside_));
  }

  // The cancel's answer for what its work returned (0, a warning id or an
  // error id), agreeing with the records it leaves: while records stand,
  // none of its own, so its warnings go with them.
  SQLRETURN answer(unsigned int rc) noexcept {
    if (rc != 0 && !odbcmsg::isWarning(rc)) return odbcReturn(list_, rc);
    putBack_ = true;
    if (kept_) return SQL_SUCCESS;
    return rc != 0 || list_.count() > 0 ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
  }

 private:
  ERROR_LIST_INFO& list_;
  const bool kept_;
  bool putBack_;
  ERROR_LIST_INFO::Aside aside_;
};

// What a cancel does on a statement no call is working on, as the driver
// manager sees it after a successful cancel (STATEMENT_INFO::endOwnWork: a
// dialogue ends, a cursor closes), as a call of its own with the
// statement's lock held; its requests are the cancel's, which no other
// cancel asks the host to end. The statement's records are cleared as every
// call clears them, unless:
//   - they are those of a call the cancel met running (it waited for that
//     call's end);
//   - the cancel is one a handler noted: the program made no call of its own
//     there, and the call the note interrupted may have ended since with the
//     records its caller is about to read, or is reading (an HY008 an
//     earlier cancel left it);
//   - nobody has read one of them yet (kRecordsRead). A cancel comes at any
//     moment, from any thread: one that comes between a call's end and its
//     caller's first look at the records would take away the only record of
//     an SQL_ERROR. A handler lands there often enough: on the caller's way
//     back from the driver (the last instructions of the boundary and the
//     exports after they counted the call over, a driver manager's return
//     path) or in the caller's own code before it asks. It interrupted no
//     call of the driver, so its cancel is an ordinary one, and a program
//     whose handler cancelled only inside its calls still lost the record
//     of about one SQL_ERROR in a thousand.
// Records left so win over the cancel's own warnings (Standing). It answers
// SQL_SUCCESS, the close's failure as a warning (SQL_SUCCESS_WITH_INFO)
// where no records stand, or SQL_ERROR when the link failed.
SQLRETURN cancelIdle(STATEMENT_INFO& s, const RequestWatch::Cancel& cancel, bool noted) {
  constexpr std::uint8_t kReadRecords = ERROR_LIST_INFO::kRecords | ERROR_LIST_INFO::kRecordsRead;
  if (!noted && cancel.running == 0 && (s.errList.flags & kReadRecords) == kReadRecords) s.errList.yesclear();
  if (!s.holdsOwnWork()) return SQL_SUCCESS;
  s.requestWatch.idleCancelBegins();
  struct Ends {
    RequestWatch& watch;
    ~Ends() { watch.idleCancelEnds(); }
  } ends{s.requestWatch};
  Standing standing(s.errList, noted);
  s.ownStateCallBegins();
  const odbcstmt::CallEnd callEnd(s);
  // The answer is the cancel's own, never what the list's flags keep of
  // the statement's last call (its SQL_NO_DATA or its warnings).
  return standing.answer(s.endOwnWork());
}

}  // namespace

// A cancel acts on the call of the statement running when it is made, never
// on one that comes after it (RequestWatch). A call ODBC lets it end is
// ended: at the host, with the host's cancel, while the call's request is
// there; before anything more of it goes while it is still in the driver
// (waiting for the connection's work queue or a descriptor, or working
// toward a request), where it answers HY008 at once. The calls waiting for
// the statement when it is made answer HY008 once they have it, the first
// ending the statement's work; the cancel is back at once then. Otherwise,
// once a running call it could not end is over, the cancel does the idle
// statement's work, as the driver manager expects of a successful cancel:
// asleep in the statement's lock until it is let go, it ends a dialogue or
// closes a cursor, unless a call made after it has begun, or the call it
// named ended of itself (what that call reported stands). A cancel that
// meets another cancel's work answers without effect. The caller's
// reference keeps the statement until it ends: one freed meanwhile is found
// so once its lock is had. The calls made after it defer to it while it may
// do that work, never while it goes to the host.
SQLRETURN odbccancel::run(STATEMENT_INFO& s, bool noted) {
  RequestWatch& watch = s.requestWatch;
  RequestWatch::Cancel cancel;
  watch.cancelBegins(cancel, noted);
  struct Ends {
    RequestWatch& watch;
    RequestWatch::Cancel& cancel;
    ~Ends() { watch.cancelEnds(cancel); }
  } ends{watch, cancel};
  if (cancel.nothingNoted) return SQL_SUCCESS;
  HostJobCancel host(*s.connection);
  for (;;) {
    const RequestWatch::Seen seen = watch.seen(cancel);
    switch (seen) {
      case RequestWatch::Seen::kIdleCancel:
      case RequestWatch::Seen::kLeftToCalls:
      case RequestWatch::Seen::kGiveUp: return SQL_SUCCESS;
      case RequestWatch::Seen::kAtHost: {
        // However long the link takes to open, it holds no later call.
        watch.cancelGoesToHost(cancel);
        const HostJobCancel::Link link = host.open();
        if (link == HostJobCancel::Link::kNoLink) return SQL_SUCCESS;  // nothing runs on the host
        if (link == HostJobCancel::Link::kFailed) return SQL_ERROR;
        // The request may have been answered while the internal connection
        // opened: the cancel then goes only to a request that is there now.
        if (watch.seen(cancel) == RequestWatch::Seen::kAtHost) {
          return host.send() != 0 ? SQL_ERROR : SQL_SUCCESS;
        }
        watch.cancelBackFromHost(cancel);
        continue;
      }
      case RequestWatch::Seen::kWait:
      case RequestWatch::Seen::kIdle: break;
    }
    if (!watch.awaitObjectLock(cancel, seen)) continue;
    std::unique_lock<odbcRecursiveLock> statement(s.ownLock, std::adopt_lock);
    if (s.freed.load(std::memory_order_acquire)) return SQL_INVALID_HANDLE;
    // With the lock nothing of the statement runs; a call made after the
    // cancel may have begun and ended meanwhile.
    if (watch.seen(cancel) != RequestWatch::Seen::kIdle) continue;
    if (watch.workProtectedFrom(cancel)) return SQL_SUCCESS;
    return cancelIdle(s, cancel, noted);
  }
}

namespace odbcapi {

// A signal handler that interrupted the driver on this thread (one that
// cancels on Ctrl-C) may find any lock the cancel takes held by the thread
// it runs on, the allocator's and iconv's among them: it only notes the
// cancel, and the driver's own thread makes it, as a cancel from another
// thread, acting on the calls under way when it was noted. So does every
// cancel once the process's end has begun: a handler may then have
// interrupted the end's own work, whatever locks that holds. A handler that
// interrupted the program's own code makes it here, as any call would.
SQLRETURN SQLCancel(SQLHSTMT stmt) noexcept {
  if (odbcinside::here() || odbcinside::ending()) return odbcnoted::note(stmt);
  static const char* const kName = "odbcapi.SQLCancel";
  return odbcboundary::guarded(kName, stmt, kKindStmt, [&]() -> SQLRETURN {
    SQLRETURN rc = SQL_INVALID_HANDLE;
    PiSvDTrace trace(dTraceODBC, PiSvDTrace::Short, &rc, kName);
    const Referenced object(stmt, kKindStmt);
    if (object.get() == nullptr) return rc;
    odbcboundary::seam(kName);
    return rc = odbccancel::run(static_cast<STATEMENT_INFO&>(*object.get()), false);
  });
}

}  // namespace odbcapi
