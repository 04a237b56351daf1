// Cursor requests: open (with or without prefetch), the blocking factor,
// close and cursor positioning.
#include "base/util/byte_order.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcparse.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace {

// Builds and sends the requests that open, close and position a host cursor, and turns the replies
// into row counts, descriptors and statement state. odbcOpen asks prefetchWanted whether rows
// should come with the open, lets updateBlockingFactor size the block, and hands the reply to
// openReplyRule, which may itself close the cursor again through odbcClose. Parameters are added
// only while rc is zero, so a request that failed to build is not sent. odbcPrepareForFetch then
// readies a result for reading, from the caller's figures or from the current reply.
constexpr std::uint32_t kMaxBlockRows = 32767;
// When set in opt.DEBUG, updateBlockingFactor leaves the byte size at 0, and the open then asks
// for its block as a number of rows.
constexpr std::uint32_t kDebugNoByteBlocks = 1024;

void traceLine(const char* text) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << text << std::endl;
}

// Maps the class and return code of a reply that has no rule of its own.
unsigned int hostResult(ERROR_LIST_INFO& errors, const ParameterPointers& pp) {
  if (pp.errorClass == 0) return 0;
  if (pp.returnCode < 0) {
    return errors.fail(odbcmsg::kHostError);
  }
  // A code of zero or above is only noted as a warning; the caller gets 0 and carries on.
  errors.vstoreError(odbcmsg::warning(odbcmsg::kHostError));
  return 0;
}

}  // namespace

bool STATEMENT_INFO::prefetchWanted(const char** reason) const {
  const char* why = nullptr;
  // The statement's setting wins: 2 turns prefetch on, 0 follows the connection, and other values
  // turn it off. Of the tests below the first that applies gives the reason; when none does,
  // reason is set to null and the answer is true.
  const bool asked = req.prefetchSetting == 2 || (req.prefetchSetting == 0 && connection->req.prefetch != 0);
  if (!asked) {
    why = "Prefetch disabled by user";
  } else if (req.scrollable) {
    why = "Prefetch disabled because the cursor is scrollable";
  } else if (cursorType == SQL_CURSOR_DYNAMIC) {
    why = "Prefetch disabled because the cursor type is dynamic ";
  } else if (req.concurrency != SQL_CONCUR_READ_ONLY) {
    why = "Prefetch disabled because concurrency is not set to read-only";
  } else if (parseFlags & sqlflag::kForUpdate) {
    why = "Prefetch disabled because \"FOR UPDATE\" was specified";
  } else if (req.execDirect) {
    why = "Prefetch disabled because SQLExecDirect was used";
  } else if (req.catalogResult || delimitedNames.on) {
    why = "Prefetch disabled because of an internal reason";
  }
  if (reason != nullptr) *reason = why;
  return why == nullptr;
}

// Leaves its result in req.rowsPerBlock and req.blockBytes. A blockBytes of 0 means that the block
// is measured in rows.
void STATEMENT_INFO::updateBlockingFactor(std::uint16_t orientation) {
  CONNECT_INFO& conn = *connection;
  const bool callResults = static_cast<std::uint32_t>(statementKind) == sqlkind::kCall && callWithResultSets;
  const bool forwardOnly = cursorType == SQL_CURSOR_FORWARD_ONLY;
  std::uint64_t rows = 0;
  std::uint64_t bytes = 0;
  // The rest of a rowset already begun goes before every other rule, so no more rows are asked for
  // than it still lacks.
  if (req.continuingBlock) {
    rows = req.rowsLeftInRowset;
  } else if (callResults) {
    rows = 0;
  } else if (((parseFlags & sqlflag::kForUpdate) || req.concurrency == SQL_CONCUR_LOCK) && !req.updatablePositioned) {
    // Rows come singly under FOR UPDATE or lock concurrency until openReplyRule has set
    // updatablePositioned from the host's answer.
    rows = 1;
  } else if ((conn.req.blockFetch == 1 || req.blockRowsAttribute != 0) && req.requestedRows == 1 && orientation < 3 &&
             forwardOnly) {
    // Widened before the multiplication, so that a large blockSize cannot wrap in 32 bits.
    const std::uint64_t blockBytes = static_cast<std::uint64_t>(conn.req.blockSize) * 1024;
    const std::uint64_t divisor =
        static_cast<std::uint64_t>(lobLocatorColumns) * settings().opt.MAXFIELDLEN * 1024 + rowLength;
    // With a blockSize of 32 and rows of 100 bytes, 32768 / 100 gives 327 rows. One locator column
    // with a MAXFIELDLEN of 32 makes the divisor 32868, the quotient 0, and the result is raised
    // to 1 below. A divisor of 0 gives one row.
    rows = divisor == 0 ? 1 : blockBytes / divisor;
    if (rows > kMaxBlockRows) rows = kMaxBlockRows;
    if (rows < 1) rows = 1;
    // Only values from 2 up act as a limit, and they can only lower the count: 50 turns 327 into
    // 50.
    if (req.blockRowsAttribute >= 2 && req.blockRowsAttribute < rows) rows = req.blockRowsAttribute;
    if (!(settings().opt.DEBUG & kDebugNoByteBlocks) && !req.servingCatalog) {
      bytes = (rows != 0 || 200ull * rowLength <= blockBytes) ? blockBytes : 200ull * rowLength;
      // Keeps the size within a signed 32-bit value.
      if (bytes > 0x7FFFFFFFu) bytes = 0x7FFFFFFFu;
    }
  } else {
    rows = req.requestedRows;
    if (callResults && rows <= 199 && forwardOnly) rows = 0;
  }
  req.rowsPerBlock = static_cast<std::uint32_t>(rows);
  req.blockBytes = static_cast<std::uint32_t>(bytes);
}

// data, when not null, goes along as one more parameter of the open. req.scrollable must be set
// before prefetchWanted is asked, since that method reads it; the reply may then change it.
unsigned int STATEMENT_INFO::odbcOpen(const unsigned char* data, std::size_t length) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcreq.odbcOpen");
  const auto sqlKind = static_cast<std::uint32_t>(statementKind);
  const bool callResults = sqlKind == sqlkind::kCall && callWithResultSets;
  const bool forUpdate = (parseFlags & sqlflag::kForUpdate) != 0;
  // A cursor asked to scroll is never prefetched.
  req.scrollable = attrs.cursorScrollable != 0;
  const char* reason = nullptr;
  const bool prefetch = prefetchWanted(&reason);
  if (!prefetch) traceLine(reason);
  std::uint32_t bitmap = 0x82008000u;
  if (callResults) bitmap |= 0x08000000u;
  if (prefetch) bitmap |= 0x04000000u;
  const std::size_t nameLength = std::char_traits<char>::length(req.statementName);
  const std::size_t cursorLength = std::char_traits<char>::length(cursorName);
  rc = beginStatementRequest(prefetch ? odbcreq::kOpenDescribeFetch : odbcreq::kOpenDescribe, bitmap,
                             120 + length + 2 * (nameLength + cursorLength), data != nullptr);
  // FOR UPDATE outranks the other two conditions: 0x80 goes only when it is absent and the cursor
  // is read-only or belongs to a procedure's result.
  if (rc == 0) rc = addByteParam(0x3809, forUpdate ? 0xF0 : (callResults || isReadOnlyCursor()) ? 0x80 : 0xF0);
  if (rc == 0 && (sqlKind == sqlkind::kSelect || callResults)) {
    const std::uint16_t cursorKind = calculateServerCursorTypeToUse();
    rc = addShortParam(0x380D, cursorKind);
    // The row limit is sent for server cursor kind 2 alone, and only from 1 to 0x7FFFFFFE; a
    // maxRows of 0 sends nothing.
    if (rc == 0 && cursorKind == 2 && req.maxRows >= 1 && req.maxRows <= 0x7FFFFFFEu) {
      rc = addLongParam(0x3827, req.maxRows);
    }
  }
  if (rc == 0 && prefetch) {
    // Has to run before the test below, which sends either the byte size or the row count, never
    // both.
    updateBlockingFactor(0);
    if (req.blockBytes != 0) {
      rc = addByteParam(0x3833, 0xE8);
      if (rc == 0) rc = addLongParam(0x3834, req.blockBytes);
    } else {
      rc = addLongParam(0x380C, req.rowsPerBlock);
    }
  }
  if (rc == 0 && data != nullptr) rc = addGenParam(0x381F, data, length);
  if (rc == 0) rc = addVarStrParam(0x380B, cursorName, cursorLength);
  if (rc == 0) {
    // A package entry is sent as it is stored, untranslated and with a fixed length of 18;
    // otherwise the statement's generated name identifies it.
    rc = req.packageEntry != nullptr ? addVarStrParamNoXLate(0x3806, req.packageEntry, 18)
                                     : addNameParam(0x3806, req.statementName, nameLength);
  }
  if (rc != 0) return rc;
  rc = sendRcvDataStream(currentReply());
  if (rc != 0) return rc;
  rc = openReplyRule(prefetch);
  // cursorOpened runs after a warning too, because the cursor is open then as well. Its own code
  // replaces rc only when it is not 0, so the warning otherwise reaches the caller.
  if (rc == 0 || odbcmsg::isWarning(rc)) {
    if (const unsigned int taken = cursorOpened(); taken != 0) rc = taken;
  }
  return rc;
}

unsigned int STATEMENT_INFO::openReplyRule(bool prefetch) {
  unsigned int rc = 0;
  ParameterPointers& pp = currentReply();
  const auto sqlKind = static_cast<std::uint32_t>(statementKind);
  const bool callResults = sqlKind == sqlkind::kCall && callWithResultSets;
  const bool forUpdate = (parseFlags & sqlflag::kForUpdate) != 0;
  std::uint8_t warn5 = 0;
  if (odbcreq::sqlcaByte(pp.sqlca, odbcreq::kSqlcaWarn5, warn5) && warn5 == 0xF1 &&
      (forUpdate || req.concurrency == SQL_CONCUR_LOCK)) {
    req.updatablePositioned = true;
  }
  const std::int32_t code = pp.returnCode;
  if (pp.errorClass == 1 && code == 100) {
    // Remembering the end of data is also what lets a reply without result data through further
    // down.
    if (prefetch && !callResults) req.endOfDataPending = true;
  } else if (pp.errorClass != 0) {
    // For these four codes the fourth SQLCA counter decides. If it is zero, the SQLCA itself is
    // stored as the error or warning, and a negative code ends the open; any other value is passed
    // over without a message.
    if (pp.errorClass == 1 && (code == 438 || code == 443 || code == -438 || code == -443) && pp.sqlca != nullptr) {
      std::uint32_t word = 0;
      if (!odbcreq::sqlcaU32(pp.sqlca, odbcreq::kSqlcaErrd4, word)) {
        return rc = errList.fail(odbcmsg::kMalformedReply);
      }
      if (word == 0) {
        errList.vstoreError(code < 0 ? odbcmsg::kHostSqlca : odbcmsg::warning(odbcmsg::kHostSqlca), pp.sqlca);
        if (code < 0) return rc = odbcmsg::kHostSqlca;
      }
    } else if (code < 0) {
      errList.vstoreError(odbcmsg::kHostError);
      // The cursor is closed before the failure is returned. The result of the close is ignored,
      // so the caller sees the error of the open and not one from the cleanup.
      odbcClose(0xF1);
      pp.freeServerDataStream();
      return rc = odbcmsg::kHostError;
    } else if (code != 100 && code != 701) {
      errList.vstoreError(odbcmsg::warning(odbcmsg::kHostError));
    }
    if (code == 700) req.hostCursorClosed = true;
  }
  if (pp.cursorAttributes != nullptr) {
    // Byte 7 is read next, so the parameter must hold at least 8.
    if (ParameterPointers::ll(pp.cursorAttributes) < 8) {
      return rc = errList.fail(odbcmsg::kMalformedReply);
    }
    // What the host granted replaces what was asked for; setCursorPos refuses to move unless this
    // is true.
    req.scrollable = pp.cursorAttributes[7] == 0xF1;
  }
  if (!prefetch) {
    req.rowsPerBlock = 0;
    req.blockBytes = 0;
    // A dynamic cursor counts as static here only when CURSORSENSITIVITY is 1 and the sensitivity
    // was not set on the statement. For such a SELECT the reply's SQLCA already gives the number
    // of rows.
    const bool staticRows = cursorType == SQL_CURSOR_STATIC ||
                            (cursorType == SQL_CURSOR_DYNAMIC && settings().opt.CURSORSENSITIVITY == 1 &&
                             !cursorSensitivitySet);
    if (staticRows && sqlKind == sqlkind::kSelect && pp.sqlca != nullptr) {
      if (!odbcreq::sqlcaU32(pp.sqlca, odbcreq::kSqlcaErrd2, rowCount)) {
        return rc = errList.fail(odbcmsg::kMalformedReply);
      }
      readOnly = true;
    }
  } else if (pp.resultData != nullptr) {
    // The row count occupies the four bytes from offset 10, hence the minimum of 14.
    if (ParameterPointers::ll(pp.resultData) < 14) {
      return rc = errList.fail(odbcmsg::kMalformedReply);
    }
    rowCount = tqz::base::getU32BE(pp.resultData + 10);
  } else if (!req.endOfDataPending) {
    return rc = errList.fail(odbcmsg::kMalformedReply);
  }
  // A procedure's result set is described by the open that reaches it.
  if (callResults) {
    if (pp.dataFormat == nullptr) {
      traceLine("Expected data format but it was not present!");
      return rc = errList.fail(odbcmsg::kMalformedReply);
    }
    rc = odbcDescBldDescrFromDtaFmtStrm(impRowDesc, pp.dataFormat, nullptr);
  }
  return rc;
}

// A lazy close returns once it is sent, so a refusal by the host is not seen here. With asWarning
// a refusal becomes a warning, which lets closeCursor go on to release the statement's own state.
unsigned int STATEMENT_INFO::odbcClose(std::uint8_t reason, bool asWarning) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcreq.odbcClose");
  CONNECT_INFO& conn = *connection;
  const bool callResults = static_cast<std::uint32_t>(statementKind) == sqlkind::kCall && callWithResultSets;
  // A lazy close goes out with the next request: it asks for no reply, and
  // none is waited for; every other close asks for one and waits.
  const bool lazy = conn.req.lazyClose != 0 && !(parseFlags & sqlflag::kForUpdate) &&
                    (isReadOnlyCursor() || callResults) && settings().txnIsolation <= SQL_TXN_READ_COMMITTED;
  rc = beginStatementRequest(odbcreq::kCloseCursor, lazy ? 0u : 0x80000000u, 48);
  if (rc == 0) rc = addByteParam(0x3810, reason);
  if (rc != 0) return rc;
  if (lazy) return rc = sendDataStream();
  // A reply of its own, so the one held by the statement is not overwritten: openReplyRule still
  // works with that one after it calls this method.
  ParameterPointers reply;
  rc = sendRcvDataStream(reply);
  if (rc != 0) return rc;
  if (asWarning && reply.errorClass != 0) {
    errList.vstoreError(odbcmsg::warning(odbcmsg::kHostError));
    // Each nonzero class is stored as a warning, but only a negative code is returned as one;
    // otherwise the close counts as plain success.
    return rc = reply.returnCode < 0 ? odbcmsg::warning(odbcmsg::kHostError) : 0;
  }
  return rc = hostResult(errList, reply);
}

unsigned int STATEMENT_INFO::setCursorPos(std::uint16_t orientation, std::int32_t offset) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcreq.setCursorPos");
  // Nothing is sent for a cursor that cannot scroll; the code is returned without being stored in
  // the error list.
  if (!req.scrollable) return rc = odbcmsg::kFetchBeforeFirstRowset;
  const std::size_t cursorLength = std::char_traits<char>::length(cursorName);
  rc = beginStatementRequest(odbcreq::kFetch, 0x82000000u, 80 + 2 * cursorLength);
  unsigned char position[6] = {};
  tqz::base::putU16BE(position, orientation);
  // Only orientations 7 and 8 carry an offset. 7 with -2 is sent as the six bytes 00 07 FF FF FF
  // FE, while 2 is sent as 00 02 alone.
  const bool withOffset = orientation == 7 || orientation == 8;
  if (withOffset) tqz::base::putU32BE(position + 2, static_cast<std::uint32_t>(offset));
  if (rc == 0) rc = addGenParam(0x380E, position, withOffset ? 6 : 2);
  if (rc == 0) rc = addLongParam(0x380C, 1);
  if (rc == 0) rc = addVarStrParam(0x380B, cursorName, cursorLength);
  if (rc != 0) return rc;
  ParameterPointers& pp = currentReply();
  rc = sendRcvDataStream(pp);
  if (rc != 0) return rc;
  // Any nonzero class fails the positioning, even one with a code that is not negative. The code
  // is returned only, with no entry in the error list.
  if (pp.errorClass != 0) rc = odbcmsg::kHostError;
  return rc;
}

unsigned int STATEMENT_INFO::odbcPrepareForFetch(std::uint16_t subKind, std::uint32_t rows,
                                                 std::uint32_t rowLengthGiven) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcreq.odbcPrepareForFetch");
  ParameterPointers& pp = currentReply();
  // With rows given, the caller's count and row length are used and the reply is not read. With
  // rows 0 both come from the reply, except after class 0 with return code 1, which leaves the
  // earlier values in place.
  if (rows != 0) {
    rowCount = rows;
    rowLength = rowLengthGiven;
  } else if (!(pp.errorClass == 0 && pp.returnCode == 1)) {
    // The row length is the four bytes from offset 18 of the format, hence 22. Result data may be
    // missing and then means no rows, but when present it must reach past the count at offset 10.
    if (pp.dataFormat == nullptr || ParameterPointers::ll(pp.dataFormat) < 22 ||
        (pp.resultData != nullptr && ParameterPointers::ll(pp.resultData) < 14)) {
      return rc = errList.fail(odbcmsg::kMalformedReply);
    }
    rowCount = pp.resultData != nullptr ? tqz::base::getU32BE(pp.resultData + 10) : 0;
    rowLength = tqz::base::getU32BE(pp.dataFormat + 18);
  }
  errList.flags |= ERROR_LIST_INFO::kRowCountKnown;
  req.continuingBlock = false;
  req.subKind = subKind;
  // An empty result starts at position 2, any other at 0.
  req.cursorPosition = rowCount == 0 ? 2 : 0;
  state = kResultOpen;
  // From here on the statement counts as a SELECT, whatever its text was, so closeCursor treats it
  // as one that has a cursor.
  statementKind = static_cast<std::int32_t>(sqlkind::kSelect);
  return rc;
}
