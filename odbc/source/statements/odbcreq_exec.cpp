// Prepare and describe, execute and execute immediate: the requests and the
// rules that turn their replies into results.
#include <cstring>

#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcparse.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace {

constexpr std::uint32_t kReplyBitmap = 0x82000000u;

bool isBlockStatement(std::uint32_t flags) { return (flags & (sqlflag::kBlockInsert | sqlflag::kBlockMerge)) != 0; }

// A block INSERT or MERGE, or an INSERT or MERGE that sends several rows
// of parameters in one request: the host reports the rows it did.
bool isBlockExecute(const STATEMENT_INFO& s) {
  const auto k = static_cast<std::uint32_t>(s.statementKind);
  return isBlockStatement(s.parseFlags) || ((k == sqlkind::kInsert || k == sqlkind::kMerge) && s.rowsSent > 1);
}

bool isSqlcaPassCode(std::int32_t code) { return code == 438 || code == 443 || code == -438 || code == -443; }

}  // namespace

// A character of the statement text that the host CCSID lacks would reach
// the host as a substitute: a literal would store other data than the
// application wrote. Such a text is refused; UnicodeSQL sends it whole.
unsigned int STATEMENT_INFO::refuseSubstitutedText() {
  if (!textSubstituted()) return 0;
  return errList.fail(odbcmsg::kStatementTextNotRepresentable, static_cast<int>(hostCCSID));
}

unsigned int STATEMENT_INFO::prepDesc(const wchar_t* text, std::size_t bytes) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcreq.prepDesc");
  const auto sqlKind = static_cast<std::uint32_t>(statementKind);
  std::uint32_t bitmap = kReplyBitmap;
  if (sqlKind == sqlkind::kSelect) bitmap |= 0x08000000u;  // data format
  if (req.markerCount != (returnValueMarker ? 1u : 0u)) bitmap |= 0x00800000u;  // parameter-marker format
  const bool extended = settings().extColInfo == 1 && req.describeExtended;
  if (extended) bitmap |= 0x00020000u;
  rc = beginStatementRequest(odbcreq::kPrepareDescribe, bitmap, 80 + bytes);
  if (rc == 0 && extended) rc = addByteParam(0x3829, 0xF1);
  if (rc == 0) rc = addLongVarStrParam(0x3831, text, bytes, connection->unicodeSql);
  if (rc == 0) rc = refuseSubstitutedText();
  if (rc == 0 && (sqlKind == sqlkind::kSelect || (sqlKind == sqlkind::kCall && callWithResultSets))) {
    rc = addShortParam(0x380D, calculateServerCursorTypeToUse());
  }
  if (rc != 0) return rc;
  rc = issueDataStream();
  if (rc == odbcmsg::kHostError) {
    odbcreq::sqlcaU32(currentReply().sqlca, odbcreq::kSqlcaErrd5, req.lastErrorRow);
    currentReply().freeServerDataStream();
  }
  return rc;
}

unsigned int STATEMENT_INFO::executeReplyRule(unsigned int rc) {
  ParameterPointers& pp = currentReply();
  if (rc != 0) return rc;
  lastErrorClass = pp.errorClass;
  lastReturnCode = pp.returnCode;
  if (pp.errorClass == 0) return 0;
  const std::int32_t code = pp.returnCode;
  if (pp.errorClass == 1 && isSqlcaPassCode(code) && pp.sqlca != nullptr) {
    std::uint32_t word = 0;
    if (!odbcreq::sqlcaU32(pp.sqlca, odbcreq::kSqlcaErrd4, word)) {
      return errList.fail(odbcmsg::kMalformedReply);
    }
    if (word == 0) {
      req.rowsAffected = -1;
      if (code < 0) {
        // The SQLCA goes with the record: its SQLSTATE and SQLCODE are the diagnostic's.
        return errList.fail(odbcmsg::kHostSqlca, pp.sqlca);
      }
      errList.vstoreError(odbcmsg::warning(odbcmsg::kHostSqlca), pp.sqlca);
      return 0;
    }
  }
  // Rows a block INSERT or MERGE got done before the host stopped.
  std::uint32_t done = 0;
  if (isBlockExecute(*this) && pp.sqlca != nullptr) {
    if (!odbcreq::sqlcaU32(pp.sqlca, odbcreq::kSqlcaErrd3, done)) {
      return errList.fail(odbcmsg::kMalformedReply);
    }
  }
  if (code < 0) {
    if (pp.errorClass == 1 && (code == -227 || code == -913) && req.requestKind == 3) {
      req.pendingCode = code;
      req.rowsAffected = -1;
      return 0;
    }
    req.rowsAffected = -1;
    if (isBlockExecute(*this)) {
      req.paramsProcessed = done + 1;
      if (connection->autocommit && done >= 1) {
        errList.vstoreError(odbcmsg::warning(odbcmsg::kHostError));
        return 0;
      }
    }
    return errList.fail(odbcmsg::kHostError);
  }
  req.rowsAffected = -1;
  if ((pp.errorClass == 2 && code == 701) ||
      (pp.errorClass == 1 && (code == 466 || code == 467 || code == 100 || code == 387))) {
    return 0;
  }
  if (isBlockExecute(*this)) req.paramsProcessed = done + 1;
  errList.vstoreError(odbcmsg::warning(odbcmsg::kHostError));
  return 0;
}

unsigned int STATEMENT_INFO::flowExecute(const unsigned char* data, std::size_t length, std::uint32_t extraBits) {
  unsigned int rc = 0;
  odbctrace::Scope trace(PiSvDTrace::UInt, &rc, "odbcreq.flowExecute");
  rc = beginStatementRequest(odbcreq::kExecute, kReplyBitmap | extraBits, 46 + length, data != nullptr);
  if (rc == 0 && data != nullptr) rc = addGenParam(0x381F, data, length);
  if (rc != 0) return rc;
  return rc = executeReplyRule(sendRcvDataStream(currentReply()));
}

unsigned int STATEMENT_INFO::execImmediate(const wchar_t* text, std::size_t bytes) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcreq.execImmediate");
  const auto sqlKind = static_cast<std::uint32_t>(statementKind);
  const bool remote = sqlKind == sqlkind::kConnect || sqlKind == sqlkind::kDisconnect;
  const std::size_t cursorLength = std::char_traits<char>::length(cursorName);
  const std::size_t textLength = bytes / sizeof(wchar_t);
  const std::size_t estimate =
      cursorLength + textLength + ((cursorLength + 1) / 3 + (textLength + 1) / 3) * 2 + 120;
  rc = beginStatementRequest(remote ? odbcreq::kExecImmediateConnect : odbcreq::kExecImmediate, kReplyBitmap,
                             estimate);
  if (rc == 0) rc = addLongVarStrParam(0x3831, text, bytes, connection->unicodeSql);
  if (rc == 0) rc = refuseSubstitutedText();
  if (rc == 0) rc = addVarStrParam(0x380B, cursorName, cursorLength);
  if (rc == 0 && remote) rc = addShortParam(0x3812, 6);
  if (rc != 0) return rc;
  // After a CONNECT or DISCONNECT the blocks on the host are made anew.
  if (remote) connection->req.blockResetPending = true;
  rc = executeReplyRule(sendRcvDataStream(currentReply()));
  if (rc == odbcmsg::kHostError) {
    odbcreq::sqlcaU32(currentReply().sqlca, odbcreq::kSqlcaErrd5, req.lastErrorRow);
    currentReply().freeServerDataStream();
  }
  return rc;
}

void STATEMENT_INFO::updateRowsProcessedPtr() {
  if (!isBlockExecute(*this)) return;
  std::uint32_t done = 0;
  if (!odbcreq::sqlcaU32(currentReply().sqlca, odbcreq::kSqlcaErrd3, done)) return;
  req.rowsAffected = done;
  req.paramsProcessed = done + 1;
}

unsigned int STATEMENT_INFO::writeLOBData(std::uint32_t locator, std::uint32_t start, std::uint32_t length,
                                          const unsigned char* hostData, std::size_t bytes, std::uint16_t ccsid) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcreq.writeLOBData");
  if (bytes > 0xFFFFFFFFu - 8) return rc = odbcmsg::kInvalidBufferLength;
  rc = beginStatementRequest(odbcreq::kWriteLob, kReplyBitmap, 80 + bytes);
  if (rc == 0) rc = addLongParam(0x3818, locator);
  // The length first, then the offset: the order and meaning of LOB retrieve.
  if (rc == 0) rc = addLongParam(0x3819, length);
  if (rc == 0) rc = addLongParam(0x381A, start);
  // The data: its CCSID, then the bytes (the LL gives their length).
  unsigned char* at = rc == 0 ? reserve(8 + bytes) : nullptr;
  if (rc == 0 && at == nullptr) rc = odbcmsg::kOutOfMemory;
  if (rc != 0) return rc;
  if (bytes != 0) std::memcpy(at + 8, hostData, bytes);
  if ((rc = addFixStrParamAlready(0x381D, ccsid, bytes)) != 0) return rc;
  return rc = issueDataStream();
}
