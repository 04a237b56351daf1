// Prepare: the statement text parsed, checked against the connection's
// restrictions, named, its request parameter block kept current on the
// host, and prepared and described, or run at once by execute immediate.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/util/byte_order.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcparse.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace {

// Takes a statement from its text to the point where it is prepared, or has already run. prepare
// parses the text, stores its kind, flags and marker count, and calls prepareStmt; this has
// odbcPrePrepare check the restrictions, choose the package and set the names and request block,
// then either runs the text through execImmediate or gets its description through prepDesc. The
// parse results have to be stored first, because each of these choices reads statementKind,
// parseFlags or req.markerCount. When the work fails, prepare puts back the state it saved
// beforehand.
constexpr std::uint32_t kDebugSelectsInPackage = 0x04;
constexpr std::uint32_t kDebugPositionedInPackage = 0x10;

void traceText(const char* label, const std::wstring& text, std::size_t chars) {
  if (!odbctrace::on()) return;
  std::string narrow;
  narrow.reserve(text.size());
  // A null character becomes a question mark too, so the c_str() written below is not cut short at
  // it.
  for (wchar_t c : text) narrow += c > 0 && c < 0x80 ? static_cast<char>(c) : '?';
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << label << narrow.c_str() << "\nlen: " << chars << std::endl;
}

// The length the host counts against its statement limit: UTF-16 bytes when
// the text goes as UTF-16, else characters.
std::size_t hostLength(const std::wstring& text, bool unicode) {
  if (!unicode) return text.size();
  std::size_t n = 0;
  // A character above 0xFFFF takes a surrogate pair, four bytes: "A" followed by one such
  // character counts 6, but 2 when the text does not go as UTF-16.
  for (wchar_t c : text) n += static_cast<std::uint32_t>(c) > 0xFFFF ? 4 : 2;
  return n;
}

// A marker format of no entries: the description builder adds the entry of
// a lone return-value marker to it (an INTEGER output parameter).
constexpr unsigned char kReturnValueFormat[22] = {0, 0, 0, 22, 0x38, 0x13};

}  // namespace

unsigned int STATEMENT_INFO::prepare(const wchar_t* text, std::size_t bytes, bool internalCall) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcprep.prepare");
  const std::size_t chars = bytes / sizeof(wchar_t);
  // Credentials in the text never reach the trace.
  if (odbctrace::on()) traceText("input statement text is: ", maskStatementCredentials(text, bytes), chars);
  OdbcParser parser(text, bytes, *connection);
  // With noScan the application's text goes out as it came. The parser runs even so, since kind,
  // flags and marker count are taken from it.
  std::wstring sent = noScan ? std::wstring(text == nullptr ? L"" : text, chars) : parser.list.joined();
  // Checked before a member of the statement is changed, so this return has nothing to put back.
  if (hostLength(sent, connection->unicodeSql) > connection->req.maxStatementLength) {
    return rc = errList.fail(odbcmsg::kStatementTooLong);
  }
  // What a failed prepare gives back.
  const std::uint16_t oldState = state;
  const std::uint16_t oldSubKind = req.subKind;
  const bool oldPrepared = req.prepared;
  const std::uint32_t oldRowCount = rowCount;
  const std::uint32_t oldRows = req.rowsPerBlock;
  const std::uint32_t oldBytes = req.blockBytes;

  req.markerCount = parser.list.markerCount();
  statementKind = static_cast<std::int32_t>(parser.identifyThatSql());
  req.subKind = statementKind == static_cast<std::int32_t>(sqlkind::kSelect) ? 1 : 0;
  parseFlags = parser.flags;
  readOnly = (parseFlags & sqlflag::kReadOnly) != 0;
  returnValueMarker = (parseFlags & sqlflag::kReturnValue) != 0;
  // One marker of a block insert or block merge is left out of the count: three in the text give a
  // markerCount of 2. The test against zero keeps the count from going below it.
  if ((parseFlags & (sqlflag::kBlockInsert | sqlflag::kBlockMerge)) && req.markerCount > 0) --req.markerCount;
  // prepareStmt is given a pointer into this member, so the text must be stored before the call.
  preparedText = std::move(sent);
  // Whether a procedure returns result sets is learnt anew by each statement.
  callWithResultSets = false;

  rc = prepareStmt(preparedText.data(), preparedText.size() * sizeof(wchar_t), internalCall);
  // A warning or a request for more data counts as progress and keeps the new values. After a real
  // failure only the saved values return; statementKind, parseFlags, req.markerCount and
  // preparedText stay those of the failed statement.
  if (rc != 0 && !odbcmsg::isWarning(rc) && !(errList.flags & ERROR_LIST_INFO::kNeedData)) {
    state = oldState;
    req.subKind = oldSubKind;
    req.prepared = oldPrepared;
    rowCount = oldRowCount;
    req.rowsPerBlock = oldRows;
    req.blockBytes = oldBytes;
  }
  return rc;
}

bool STATEMENT_INFO::isThisStmtGoingInPackage() const {
  const auto k = static_cast<std::uint32_t>(statementKind);
  const std::uint32_t debug = settings().opt.DEBUG;
  // Has to come first: CALL P(?) would otherwise qualify through its marker further down.
  if (k == sqlkind::kCall) return false;
  if ((k == sqlkind::kInsert && (parseFlags & sqlflag::kInsertWithSelect)) || k == sqlkind::kMerge ||
      k == sqlkind::kDeclare) {
    return true;
  }
  if (k == sqlkind::kSelect && ((parseFlags & sqlflag::kForUpdate) || (debug & kDebugSelectsInPackage))) return true;
  // INSERT INTO T VALUES(?) qualifies here, while INSERT INTO T VALUES(1) passes through every
  // test and is refused.
  if (req.markerCount > 0 && k != sqlkind::kUpdate && k != sqlkind::kDelete) return true;
  return (k == sqlkind::kUpdate || k == sqlkind::kDelete) && (parseFlags & sqlflag::kPositioned) &&
         (debug & kDebugPositionedInPackage);
}

unsigned int STATEMENT_INFO::odbcPrePrepare(const wchar_t* text, std::size_t bytes, bool internalCall) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcprep.odbcPrePrepare");
  CONNECT_INFO& conn = *connection;
  const auto k = static_cast<std::uint32_t>(statementKind);
  if (k != sqlkind::kSelect) {
    const bool call = k == sqlkind::kCall;
    // A CALL let through by this test still meets the connType tests. With read-only access,
    // allowProcCalls set and connType 2, an application's CALL passes here and is refused by the
    // next branch; only an internal one goes on. A connType of 1 lets any CALL through. SELECT
    // skips all of this.
    if (settings().accessMode == SQL_MODE_READ_ONLY && !(call && (conn.req.allowProcCalls != 0 || internalCall))) {
      rc = odbcmsg::kReadOnlyRefusesStatement;
    } else if (conn.req.connType == 2 && !(call && internalCall)) {
      rc = odbcmsg::kReadOnlyRefusesStatement;
    } else if (conn.req.connType == 1 && !call) {
      rc = odbcmsg::kConnTypeRefusesStatement;
    }
    if (rc != 0) {
      return errList.fail(rc);
    }
  }
  // The package is created once per connection (its cached statements read then).
  if (conn.usesPackage && (rc = conn.createPkg(*this, settings())) != 0) return rc;
  req.usesPackage = conn.usesPackage && isThisStmtGoingInPackage();
  // Cleared for each statement, because prepareStmt and odbcOpen take a non-null entry to mean
  // that this statement was found in the package.
  req.packageEntry = nullptr;
  const bool select = k == sqlkind::kSelect;
  // A cached statement needs no prepare: its description comes from its
  // SQLDA (of the result columns for a SELECT, of the markers otherwise).
  PackageCacheHit hit;
  // A SELECT with markers is left out because it needs both descriptions, columns and markers, and
  // a hit carries one SQLDA. The lookup stands late in the condition, so it runs only for
  // statements that could use it.
  if (req.usesPackage && settings().packageCacheWanted && !(select && req.markerCount > 0) &&
      conn.cachedInfo(text, bytes, *this, hit) && hit.hasSqlda) {
    rc = select ? descBldColsFromCache(hit.sqlda.data(), hit.sqlda.size())
                : (req.markerCount > 0 ? descBldParamsFromCache(hit.sqlda.data(), hit.sqlda.size()) : 0);
    if (rc != 0) return rc;
    // hit ends with this call, so the name is copied into the request and packageEntry points at
    // that copy.
    std::memcpy(req.packageName, hit.rawName, sizeof req.packageName);
    req.packageEntry = req.packageName;
  }
  std::snprintf(req.statementName, sizeof req.statementName, "STMT%04u", statementHandleNumber);
  if (conn.req.remoteConnection) {
    std::lock_guard<std::mutex> names(conn.cursorNameLock);
    // The name is saved only the first time; a later prepare would otherwise save the generated
    // name over the one held before. Handle 7 gives CRSR0007, or SCRSR0007 when scrollable.
    if (savedCursorName_.empty()) savedCursorName_ = cursorName;
    char generated[24];
    std::snprintf(generated, sizeof generated, req.scrollable ? "SCRSR%04u" : "CRSR%04u", statementHandleNumber);
    nameCursor(generated);
  }
  // Taken and cleared in one step: one statement's prepare serves the reset.
  if (conn.req.blockResetPending.exchange(false)) {
    rc = deleteORS();
    if (rc == 0) rc = deleteSQLRPB();
    if (rc == 0) rc = createSQLRPB();
  } else if (req.rpbCreated) {
    // A request block that exists already is kept and only told the new statement name.
    rc = changeSQLRPB(req.statementName, std::strlen(req.statementName), nullptr, 0);
  } else {
    rc = createSQLRPB();
  }
  if (rc != 0) return rc;
  req.rpbCreated = true;
  if (req.pmDescSent) rc = deletePMDesc();
  return rc;
}

// True sends prepareStmt down the prepare and describe path, false makes it run the text at once.
// Without execDirect the answer is true for every kind; with it, a plain DELETE FROM T is false,
// and one marker in the text makes it true.
bool STATEMENT_INFO::IsStmtPrepAndExecType() const {
  const auto k = static_cast<std::uint32_t>(statementKind);
  if (k == sqlkind::kSelect || req.markerCount > 0) return true;
  if ((k == sqlkind::kUpdate || k == sqlkind::kDelete) && (parseFlags & sqlflag::kPositioned)) return true;
  if (k == sqlkind::kInsert && ((parseFlags & sqlflag::kInsertWithSelect) || paramsetSize > 1)) return true;
  if (k == sqlkind::kMerge) return true;
  if (k == sqlkind::kCall && connection->req.remoteConnection) return true;
  return !req.execDirect;
}

bool STATEMENT_INFO::IsStmtPrepareable() {
  if (state < kResultOpen) return true;
  // The error is stored here, and the caller learns only that the answer is false.
  errList.vstoreError(odbcmsg::kInvalidCursorState);
  return false;
}

unsigned int STATEMENT_INFO::prepareStmt(const wchar_t* text, std::size_t bytes, bool internalCall) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcprep.prepareStmt");
  currentReply().freeServerDataStream();
  // Empties the row descriptor, so that columns of an earlier result do not outlive it when the
  // new statement has none.
  if ((rc = ird().setCount(0, errList)) != 0) return rc;
  // What the markers of an earlier statement were: this one's description
  // (or its lack of markers) says it anew.
  hasOutputParameters = false;
  locatorParameters = false;
  if ((rc = odbcPrePrepare(text, bytes, internalCall)) != 0) return rc;
  const auto k = static_cast<std::uint32_t>(statementKind);
  if (!IsStmtPrepAndExecType()) {
    req.requestKind = 2;
    // The changed timeout has to reach the request block before execImmediate, since that call
    // already runs the statement. Null names leave the names out of the change.
    if (settings().opt.QUERYTIMEOUT == 2 && static_cast<std::int64_t>(req.queryTimeout) != req.timeoutSent) {
      if ((rc = changeSQLRPB(nullptr, 0, nullptr, 0)) != 0) return rc;
    }
    rc = execImmediate(text, bytes);
    // Run at once, successful or not, the statement is the transaction's
    // work as an executed one is: a disconnect must not drop it unasked.
    setInTransaction();
    if (rc != 0) return rc;
    ParameterPointers& pp = currentReply();
    if (pp.sqlca != nullptr) {
      std::uint32_t rows = 0;
      if (!odbcreq::sqlcaU32(pp.sqlca, odbcreq::kSqlcaErrd3, rows)) {
        return rc = errList.fail(odbcmsg::kMalformedReply);
      }
      req.rowsAffected = rows;
      errList.flags |= ERROR_LIST_INFO::kRowCountKnown;
      const bool nothingChanged = pp.errorClass == 1 && pp.returnCode == 100;
      // In ODBC 3 an UPDATE or DELETE that touches no row ends as "no data" instead of plain
      // success. The stored-warning flag is dropped below so that the outcome is not marked as a
      // warning as well.
      if ((k == sqlkind::kUpdate || k == sqlkind::kDelete) && (rows == 0 || nothingChanged) &&
          errList.odbcVersion3) {
        req.rowsAffected = 0;
        errList.flags |= ERROR_LIST_INFO::kRecords | ERROR_LIST_INFO::kNoData;
        errList.flags &= static_cast<std::uint8_t>(~ERROR_LIST_INFO::kWarningStored);
      }
      if (k == sqlkind::kCall) {
        if (req.markerCount == 1 && returnValueMarker) {
          rc = odbcDescBldDescrFromDtaFmtStrm(impParamDesc, kReturnValueFormat, nullptr);
          if (rc != 0) return rc;
        }
        std::uint32_t sets = 0;
        // An unreadable count of result sets is taken as none, whereas an unreadable row count
        // above fails the call.
        if (!odbcreq::sqlcaU32(pp.sqlca, odbcreq::kSqlcaErrd2, sets)) sets = 0;
        if (sets > 0) {
          // Both this and subKind are set before odbcOpen, which reads callWithResultSets to treat
          // the cursor as a procedure's. With three sets, the first is opened here and
          // resultSetsLeft becomes 2.
          callWithResultSets = true;
          req.subKind = 1;
          req.resultSetsLeft = sets - 1;
          rc = odbcOpen(nullptr, 0);
          if (rc != 0) return rc;
        }
      }
    } else {
      // Without an SQLCA the count is reported as -1, flagged as known all the same.
      req.rowsAffected = -1;
      errList.flags |= ERROR_LIST_INFO::kRowCountKnown;
    }
    state = kPrepared;
    req.prepared = true;
    // After a result set has been opened, the current reply belongs to that open and is kept.
    if (!(k == sqlkind::kCall && callWithResultSets)) currentReply().freeServerDataStream();
    return rc;
  }
  req.requestKind = 1;
  // The cached SQLDA has already filled the descriptor in odbcPrePrepare, so no prepare request is
  // sent.
  if (req.packageEntry != nullptr) {
    state = kPrepared;
    req.prepared = true;
    return rc;
  }
  if ((rc = prepDesc(text, bytes)) != 0) return rc;
  ParameterPointers& pp = currentReply();
  if (k == sqlkind::kSelect) {
    if (pp.dataFormat == nullptr) {
      if (odbctrace::on()) {
        PiSvTrcData::ScopedRecord record(dTraceODBC);
        record << "Expected data format but it was not present!" << std::endl;
      }
      return rc = errList.fail(odbcmsg::kMalformedReply);
    }
    if ((rc = odbcDescBldDescrFromDtaFmtStrm(impRowDesc, pp.dataFormat, nullptr)) != 0) return rc;
    if (pp.extendedColumnInfo != nullptr && (rc = odbcDescBldExtColInfoDescr(pp.extendedColumnInfo)) != 0) {
      return rc;
    }
  }
  // The host's own marker format comes first. If there is none, a lone return-value marker, as in
  // "? = CALL P()", gets the built-in format; other markers without a description make the reply
  // malformed.
  if (pp.parameterMarkerFormat != nullptr) {
    rc = odbcDescBldDescrFromDtaFmtStrm(impParamDesc, pp.parameterMarkerFormat, nullptr);
  } else if (req.markerCount == 1 && returnValueMarker) {
    rc = odbcDescBldDescrFromDtaFmtStrm(impParamDesc, kReturnValueFormat, nullptr);
  } else if (req.markerCount != 0) {
    errList.vstoreError(odbcmsg::kMalformedReply);
    rc = odbcmsg::kMalformedReply;
  }
  if (rc != 0) return rc;
  // Freed only now, because the formats read above are part of this reply.
  pp.freeServerDataStream();
  state = kPrepared;
  req.prepared = true;
  return rc;
}
