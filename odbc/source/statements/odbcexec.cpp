// Execute: a prepared (or directly executed) statement run on the host with
// its parameters, the statement's state and counts after it, and the
// parameter status array and processed count the application reads.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/util/byte_order.hpp"
#include "connection/odbcconn.hpp"
#include "statements/odbcexec.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcparse.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

using namespace odbcexec;

namespace {

// Runs a statement on the host with its parameters. odbcExecute chooses the parameter rows,
// validates them, and either starts a data-at-execution dialogue or calls execute; execDirect
// prepares the text first and then takes the same path. execute has buildParamData fill the marker
// format and the value buffer, then opens a cursor for a SELECT or flows an execute for other
// kinds. The row choice, rowsSent and paramsProcessed are shared between these steps, so rows must
// be chosen before anything is validated or built. updateParmStatusArray finally maps positions
// among the rows sent back to the application's rows.
bool isError(unsigned int rc) { return rc != 0 && !odbcmsg::isWarning(rc); }

}  // namespace

unsigned int STATEMENT_INFO::odbcExecute() {
  unsigned int rc = 0;
  odbctrace::Scope trace(PiSvDTrace::UInt, &rc, "odbcexec.odbcExecute");
  if (state >= kResultOpen) {
    return rc = errList.fail(odbcmsg::kInvalidCursorState);
  }
  // What a failed execute gives back.
  const std::uint16_t oldState = state;
  const std::int32_t oldKind = statementKind;
  const std::uint16_t oldSubKind = req.subKind;
  const bool oldPrepared = req.prepared;
  const std::uint32_t oldMarkers = req.markerCount;
  const std::uint32_t oldRowCount = rowCount;
  const std::uint8_t oldPosition = req.cursorPosition;
  const bool oldEndPending = req.endOfDataPending;
  // Puts back the statement's state, kind, counts and cursor position, so a failed call leaves
  // them as it found them. The row choice and delayedParamState are not covered.
  auto restore = [&] {
    state = oldState;
    statementKind = oldKind;
    req.subKind = oldSubKind;
    req.prepared = oldPrepared;
    req.markerCount = oldMarkers;
    rowCount = oldRowCount;
    req.cursorPosition = oldPosition;
    req.endOfDataPending = oldEndPending;
  };
  // A dialogue of an earlier execute is over: this one's rows are the
  // descriptor's as it stands.
  delayedParamState = 0;
  chooseParamRows();
  rc = validateParameters();
  if (isError(rc)) {
    if (!(errList.flags & (ERROR_LIST_INFO::kWarningStored | ERROR_LIST_INFO::kNeedData))) restore();
    // With nothing done and no failed row, each status becomes SQL_PARAM_UNUSED and the processed
    // count 0.
    updateParmStatusArray(0, paramArraySize(), false);
    return rc;
  }
  if (errList.flags & ERROR_LIST_INFO::kNeedData) {
    // The data-at-execution dialogue (SQLParamData, SQLPutData) goes on,
    // with the array size validated now.
    dataAtExecArraySize = paramArraySize();
    // paramData goes on only with delayedParamState 2 and state kExecuted together, so both are
    // set although nothing has run yet.
    delayedParamState = 2;
    state = kExecuted;
    return rc = 0;
  }
  DESCRIPTOR_INFO& app = apd();
  // Values marked atExec get here without a dialogue on this call, so their send length is settled
  // again before the value buffer is built. The lower of the two counts keeps the index within the
  // application's records.
  for (std::uint32_t i = std::min<std::uint64_t>(req.markerCount, app.records.count); i >= 1; --i) {
    const odbcexec::DataAtExecValue* v = dataAtExecValue(i);
    if (v == nullptr || !v->atExec) continue;
    if (isError(rc = settleDataAtExecLength(i, app.records[i]))) {
      restore();
      return rc;
    }
  }
  rc = execute();
  if (isError(rc)) {
    restore();
    return rc;
  }
  // A warning is on the list; the call itself succeeded.
  rc = 0;
  const auto k = static_cast<std::uint32_t>(statementKind);
  // Must follow execute, which sets callWithResultSets from the number of result sets in the
  // reply.
  state = (k == sqlkind::kSelect || (k == sqlkind::kCall && callWithResultSets)) ? kResultOpen : kExecuted;
  return rc;
}

unsigned int STATEMENT_INFO::execDirect(const wchar_t* text, std::size_t chars) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcexec.execDirect");
  if (state >= kResultOpen) {
    return rc = errList.fail(odbcmsg::kInvalidCursorState);
  }
  // paramData reads this when a dialogue ends: a directly executed statement goes back to
  // kAllocated, a prepared one to kPrepared.
  req.execDirect = true;
  rowsSent = 1;
  if (text == nullptr || chars == 0) {
    return rc = errList.fail(odbcmsg::kInvalidBufferLength);
  }
  if (!IsStmtPrepareable()) return rc = odbcmsg::kInvalidCursorState;
  req.describeExtended = true;
  // prepare takes bytes: with a two-byte wchar_t, 10 characters are passed as 20. A warning from
  // it does not stop the execute, whose result then replaces the warning's code.
  rc = prepare(text, chars * sizeof(wchar_t), false);
  if (isError(rc)) return rc;
  // A simple statement ran at prepare (execute immediate): odbcExecute only
  // settles the state.
  return rc = odbcExecute();
}

unsigned int STATEMENT_INFO::execute() {
  unsigned int rc = 0;
  odbctrace::Scope trace(PiSvDTrace::UInt, &rc, "odbcexec.execute");
  if (!IsStmtPrepAndExecType()) return rc;
  const auto k = static_cast<std::uint32_t>(statementKind);
  const bool insertLike = k == sqlkind::kInsert || k == sqlkind::kMerge;
  const std::uint64_t arraySize = paramArraySize();
  // Rows are chosen for INSERT and MERGE only; the catalog SELECTs run here
  // without passing through odbcExecute.
  if (!insertLike) {
    // A choice left by an earlier INSERT would change the row count in buildParamData and the
    // status mapping afterwards.
    paramRowsChosen = false;
    paramRowsRun.clear();
  }
  if (k == sqlkind::kSelect) {
    const std::size_t cursorLength = std::char_traits<char>::length(cursorName);
    // The name goes to the host only when it differs from the one last sent.
    if (req.cursorNameSent.size() != cursorLength ||
        std::memcmp(req.cursorNameSent.data(), cursorName, cursorLength) != 0) {
      if (isError(rc = changeSQLRPB(nullptr, 0, cursorName, cursorLength))) return rc;
    }
  } else if (k == sqlkind::kCall && callWithResultSets) {
    // The flag belongs to the previous run, and this run's reply decides it anew. Left on, it
    // would keep outputs false below and the CALL's output parameters unread.
    callWithResultSets = false;
  }
  const std::uint32_t sent = sentParameterCount();
  rowsSent = 1;
  const unsigned char* values = nullptr;
  std::size_t valuesLength = 0;
  if (sent != 0) {
    // Parameter arrays run for INSERT and MERGE only. An UPDATE with an array of 5 is refused
    // here, with 5 statuses of SQL_PARAM_UNUSED.
    if (!insertLike && arraySize >= 2) {
      errList.vstoreError(odbcmsg::kNotSupported);
      updateParmStatusArray(0, arraySize, false);
      return rc = odbcmsg::kNotSupported;
    }
    if (paramRowsChosen && paramRowsRun.empty()) {
      // Every row is ignored: nothing runs and nothing is changed.
      rowsSent = 0;
      req.rowsAffected = 0;
      errList.flags |= ERROR_LIST_INFO::kRowCountKnown;
      // Zero rows are passed, yet the whole array is still marked SQL_PARAM_UNUSED, because a row
      // choice is in force.
      updateParmStatusArray(0, 0, false);
      return rc;
    }
    std::vector<unsigned char>& format = paramFormatBuilt;
    std::size_t valueBytes = 0;
    if (isError(rc = buildParamData(format, valueBytes))) return rc;
    // The format is sent when it differs from the one the host holds (a
    // length that follows the value changes it).
    if (!paramFormatSent || !req.pmDescSent || format != paramFormatLastSent) {
      if (isError(rc = createPMDesc(format.data(), format.size()))) return rc;
      // Recorded only after createPMDesc succeeded, so a failed send is not taken for the format
      // the host holds.
      paramFormatLastSent.swap(format);
      paramFormatSent = true;
    }
    values = paramValues.get();
    valuesLength = valueBytes;
  }
  if (settings().opt.QUERYTIMEOUT == 2 && static_cast<std::int64_t>(req.queryTimeout) != req.timeoutSent) {
    if (isError(rc = changeSQLRPB(nullptr, 0, nullptr, 0))) return rc;
  }
  // A count left from before would be taken, after flowExecute, for rows the host did.
  req.paramsProcessed = 0;
  if (k == sqlkind::kSelect) {
    req.requestKind = 3;
    rowCount = 0;
    // Values of locator parameters are written ahead of the request, since the statement itself
    // carries only their locators.
    if (isError(rc = handlePMLocator())) return rc;
    const std::uint64_t ardRows = errList.odbcVersion3 ? ard().arraySize : attrs.rowsetSize;
    // At least one row is asked for, and maxRows caps the block unless it is 0: a rowset of 500
    // with maxRows 100 asks for 100.
    std::uint64_t block = std::max<std::uint64_t>(ardRows, 1);
    if (req.maxRows != 0 && block > req.maxRows) block = req.maxRows;
    req.requestedRows = static_cast<std::uint32_t>(std::min<std::uint64_t>(block, 0xFFFFFFFFu));
    rc = odbcOpen(values, valuesLength);
    // Called before the error check, so work is noted even when the open fails.
    setInTransaction();
    if (!isError(rc)) updateParmStatusArray(rowsSent, rowsSent, false);
    return rc;
  }
  req.requestKind = 4;
  if (isError(rc = handlePMLocator())) {
    setInTransaction();
    return rc;
  }
  // A CALL's outputs come back in the reply's result data.
  const bool outputs = k == sqlkind::kCall && !callWithResultSets && hasOutputParameters;
  rc = flowExecute(values, valuesLength, outputs ? 0x04000000u : 0u);
  ParameterPointers& pp = currentReply();
  // Rows of a multi-row INSERT or MERGE the host did before it stopped.
  std::uint64_t done = rowsSent;
  bool failed = isError(rc);
  // A reply can hold a negative return code though rc is no error, so failed is set here.
  // paramsProcessed counts the failing row: 3 of 5 gives done = 2, which makes the row at index 2
  // the error.
  if (insertLike && rowsSent > 1 && req.paramsProcessed > 0 && pp.returnCode < 0) {
    done = std::min<std::uint64_t>(req.paramsProcessed - 1, rowsSent);
    failed = true;
  } else if (failed) {
    done = 0;
  }
  if (!isError(rc) && outputs) {
    // Without a return value marker the result data must be there; with one, the SQLCA must be,
    // and the result data may be missing.
    if ((pp.resultData == nullptr && !returnValueMarker) || (returnValueMarker && pp.sqlca == nullptr)) {
      if (odbctrace::on()) {
        PiSvTrcData::ScopedRecord record(dTraceODBC);
        record << "Expected result data and/or SQLCA param but it was not present!" << std::endl;
      }
      pp.freeServerDataStream();
      errList.vstoreError(odbcmsg::kMalformedReply);
      rc = odbcmsg::kMalformedReply;
      failed = true;
      done = 0;
    } else {
      const unsigned int out = prmOutput();
      // A zero from prmOutput must not wipe out a warning that flowExecute returned.
      if (out != 0) rc = out;
    }
  }
  if (!isError(rc)) {
    if (k == sqlkind::kDisconnect) {
      connection->req.remoteConnection = false;
      if (!savedCursorName_.empty()) {
        std::lock_guard<std::mutex> names(connection->cursorNameLock);
        // The saved name is cut to the size of cursorName if need be. The next SELECT compares it
        // with the name last sent and sends it again if they differ.
        std::snprintf(cursorName, sizeof cursorName, "%s", savedCursorName_.c_str());
        savedCursorName_.clear();
      }
    } else if (k == sqlkind::kConnect) {
      connection->req.remoteConnection = true;
    }
    std::uint32_t rows = 0;
    const bool counted = pp.sqlca != nullptr && odbcreq::sqlcaU32(pp.sqlca, odbcreq::kSqlcaErrd3, rows);
    // Without a count in the SQLCA the result is -1, which is still flagged as known.
    req.rowsAffected = counted ? static_cast<std::int64_t>(rows) : -1;
    errList.flags |= ERROR_LIST_INFO::kRowCountKnown;
    if (counted) {
      const bool nothingChanged = pp.errorClass == 1 && pp.returnCode == 100;
      // ODBC 3 reports an UPDATE or DELETE that touches no rows as SQL_NO_DATA, so that flag
      // replaces the stored warning.
      if ((k == sqlkind::kUpdate || k == sqlkind::kDelete) && errList.odbcVersion3 && (rows == 0 || nothingChanged)) {
        req.rowsAffected = 0;
        errList.flags |= ERROR_LIST_INFO::kNoData | ERROR_LIST_INFO::kRecords;
        errList.flags &= static_cast<std::uint8_t>(~ERROR_LIST_INFO::kWarningStored);
      }
      if (k == sqlkind::kCall) {
        std::uint32_t sets = 0;
        if (!odbcreq::sqlcaU32(pp.sqlca, odbcreq::kSqlcaErrd2, sets)) sets = 0;
        if (sets > 0) {
          callWithResultSets = true;
          req.subKind = 1;
          // The first result set is opened right here: with 3 sets, 2 are left.
          req.resultSetsLeft = sets - 1;
          rc = odbcOpen(nullptr, 0);
          // Keeps the reply from being freed below, where only request kind 4 gives it up.
          req.requestKind = 3;
        } else {
          callWithResultSets = false;
        }
      }
    }
  }
  updateParmStatusArray(done, rowsSent, failed);
  if (req.requestKind == 4) currentReply().freeServerDataStream();
  setInTransaction();
  return rc;
}

unsigned int STATEMENT_INFO::buildParamData(std::vector<unsigned char>& format, std::size_t& valueLength) {
  unsigned int rc = 0;
  odbctrace::Scope trace(PiSvDTrace::UInt, &rc, "odbcexec.buildParamData");
  const std::uint32_t sent = sentParameterCount();
  const std::uint64_t arraySize = paramArraySize();
  // With an array of 4 and one row ignored, 3 rows are sent.
  const std::uint64_t rowsToSend = paramRowsChosen ? paramRowsRun.size() : arraySize;
  rowsSent = static_cast<std::uint32_t>(std::min<std::uint64_t>(rowsToSend, 0xFFFFFFFFu));
  if (rowsSent != rowsToSend) {
    return rc = errList.fail(odbcmsg::kOutOfMemory);
  }
  // The marker format, built every time.
  std::uint64_t formatBytes = 0;
  // For 3 parameters this is 16 + 64 x 3 = 208 bytes.
  if (!formatSize(sent, formatBytes)) {
    return rc = errList.fail(odbcmsg::kOutOfMemory);
  }
  try {
    format.assign(formatBytes, 0);
  } catch (const std::bad_alloc&) {
    return rc = errList.fail(odbcmsg::kOutOfMemory);
  }
  tqz::base::putU32BE(format.data() + 4, sent);
  if (isError(rc = buildXParamFormat(format.data() + kFormatHeader, format.size() - kFormatHeader))) return rc;
  // The same paramRowLength sizes the value buffer below, so the format and the values agree on
  // the row length.
  tqz::base::putU32BE(format.data() + 12, paramRowLength);
  // A value buffer too large for one request is refused before anything
  // goes to the host.
  std::uint64_t valueBytes = 0;
  // For 3 parameters, a row length of 50 and 10 rows: (6 + 50) x 10 + 20 = 580 bytes.
  if (!valueBufferSize(sent, paramRowLength, rowsSent, valueBytes)) {
    errList.vstoreError(odbcmsg::kOutOfMemory);
    updateParmStatusArray(0, arraySize, false);
    return rc = odbcmsg::kOutOfMemory;
  }
  // The buffer is reused only at exactly the same size. After a failed allocation the size is 0,
  // which no request has, so the next execute tries again.
  if (paramValuesSize != valueBytes) {
    paramValues.reset(new (std::nothrow) unsigned char[valueBytes]);
    paramValuesSize = paramValues != nullptr ? static_cast<std::uint32_t>(valueBytes) : 0;
  }
  if (paramValues == nullptr) {
    errList.vstoreError(odbcmsg::kOutOfMemory);
    updateParmStatusArray(0, arraySize, false);
    return rc = odbcmsg::kOutOfMemory;
  }
  unsigned char* buffer = paramValues.get();
  // A reused buffer still holds the values of the last run.
  std::memset(buffer, 0, valueBytes);
  tqz::base::putU32BE(buffer + 4, rowsSent);
  tqz::base::putU16BE(buffer + 8, static_cast<std::uint16_t>(sent));
  tqz::base::putU16BE(buffer + 10, 2);
  tqz::base::putU32BE(buffer + 16, paramRowLength);
  // Two bytes for each parameter of each row come first, then the row data: with 3 parameters and
  // 10 rows the data begin at 20 + 60 = 80.
  rc = setParamValues(buffer + kValueHeader, buffer + kValueHeader + std::uint64_t{2} * sent * rowsSent);
  if (isError(rc)) {
    // Nothing was sent: the row that failed is the error, none ran.
    const std::uint64_t failedRow = req.paramsProcessed == 0 ? 0 : req.paramsProcessed - 1;
    updateParmStatusArray(failedRow, arraySize, true, SQL_PARAM_UNUSED);
    setInTransaction();
    return rc;
  }
  valueLength = static_cast<std::size_t>(valueBytes);
  return rc;
}

// Rows before `done` are finished, the row at `done` is the failing one if `failed`, and later
// rows are unused. With done 2 of 5 and failed, the processed count is 3 and the statuses are
// `before` twice, SQL_PARAM_ERROR, then SQL_PARAM_UNUSED twice.
void STATEMENT_INFO::updateParmStatusArray(std::uint64_t done, std::uint64_t rows, bool failed,
                                           std::uint16_t before) {
  DESCRIPTOR_INFO& imp = ipd();
  // Counted in rows sent: an ignored row is never processed.
  const std::uint64_t processed = failed ? std::min(done + 1, rows) : std::min(done, rows);
  req.paramsProcessed = static_cast<std::uint32_t>(processed);
  if (imp.rowsProcessedPtr != nullptr) *imp.rowsProcessedPtr = processed;
  if (imp.arrayStatusPtr == nullptr) return;
  auto statusOf = [&](std::uint64_t sent) -> SQLUSMALLINT {
    if (sent < done) return failed ? before : SQL_PARAM_SUCCESS;
    return sent == done && failed ? SQL_PARAM_ERROR : SQL_PARAM_UNUSED;
  };
  if (!paramRowsChosen) {
    for (std::uint64_t r = 0; r < rows; ++r) imp.arrayStatusPtr[r] = statusOf(r);
    return;
  }
  const std::uint64_t all = paramArraySize();
  std::fill(imp.arrayStatusPtr, imp.arrayStatusPtr + all, static_cast<SQLUSMALLINT>(SQL_PARAM_UNUSED));
  // paramRowsRun turns a position among the rows sent into the application's row: with {0, 2, 3},
  // the second row sent sets status 2.
  for (std::uint64_t sent = 0; sent < paramRowsRun.size(); ++sent) imp.arrayStatusPtr[paramRowsRun[sent]] = statusOf(sent);
}

// Leaves paramRowsChosen false when no row is ignored, so the array is sent as it stands. When
// every row is ignored the choice is true but empty, which execute tests for.
void STATEMENT_INFO::chooseParamRows() {
  paramRowsChosen = false;
  paramRowsRun.clear();
  const auto k = static_cast<std::uint32_t>(statementKind);
  const DESCRIPTOR_INFO& app = apd();
  if ((k != sqlkind::kInsert && k != sqlkind::kMerge) || app.arrayStatusPtr == nullptr) return;
  const std::uint64_t rows = std::min<std::uint64_t>(paramArraySize(), 0xFFFFFFFFu);
  if (std::find(app.arrayStatusPtr, app.arrayStatusPtr + rows, SQL_PARAM_IGNORE) == app.arrayStatusPtr + rows) return;
  for (std::uint64_t r = 0; r < rows; ++r) {
    // Rows are added in ascending order, which the binary search in paramRowIgnored relies on.
    if (app.arrayStatusPtr[r] != SQL_PARAM_IGNORE) paramRowsRun.push_back(static_cast<std::uint32_t>(r));
  }
  paramRowsChosen = true;
}

bool STATEMENT_INFO::paramRowIgnored(std::uint64_t row) const {
  return paramRowsChosen && !std::binary_search(paramRowsRun.begin(), paramRowsRun.end(), row);
}

// The statement's last request carried its work (or came after it): a
// commit whose request went out before it did not end that work.
void STATEMENT_INFO::setInTransaction() {
  if (!connection->autocommit) connection->noteWork(lastTicket);
}
