// A statement's request parameter block, its parameter-marker descriptor
// and operation result set on the host; the read-only rule and the server
// cursor type the requests send.
#include <cstring>

#include "base/util/byte_order.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcparse.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace {

// Every request in this file is begun with this empty bitmap and goes out through sendDataStream,
// while prepare and execute use issueDataStream or sendRcvDataStream. A result of 0 here is
// therefore the outcome of the send call, with no SQLCA looked at.
constexpr std::uint32_t kNoReplyBitmap = 0;
// The package entry is passed with this fixed length and no search for a terminator, so
// req.packageEntry must point to at least 18 readable bytes.
constexpr std::size_t kPackageNameLength = 18;

// A block flag counts only for its own statement kind: an INSERT with kBlockInsert gives 7, but a
// MERGE with only kBlockInsert set still gives 1.
std::uint16_t rpbStatementType(std::uint32_t sqlKind, std::uint32_t flags) {
  switch (sqlKind) {
    case sqlkind::kCall: return 3;
    case sqlkind::kInsert: return (flags & sqlflag::kBlockInsert) ? 7 : 1;
    case sqlkind::kSelect: return 2;
    case sqlkind::kConnect:
    case sqlkind::kDisconnect: return 6;
    case sqlkind::kMerge: return (flags & sqlflag::kBlockMerge) ? 8 : 1;
    default: return 1;
  }
}

}  // namespace

// The first four bytes, big-endian, are the SQLCA's own length and must be readable; a shorter
// SQLCA than kSqlcaLength is refused whole. The last offset accepted is kSqlcaLength - 4. On
// false, out is left untouched: prepDesc ignores the result and relies on that to keep the earlier
// req.lastErrorRow.
bool odbcreq::sqlcaU32(const unsigned char* sqlca, std::size_t offset, std::uint32_t& out) {
  if (sqlca == nullptr || offset + 4 > kSqlcaLength || tqz::base::getU32BE(sqlca) < kSqlcaLength) return false;
  out = tqz::base::getU32BE(sqlca + offset);
  return true;
}

bool odbcreq::sqlcaByte(const unsigned char* sqlca, std::size_t offset, std::uint8_t& out) {
  if (sqlca == nullptr || offset >= kSqlcaLength || tqz::base::getU32BE(sqlca) < kSqlcaLength) return false;
  out = sqlca[offset];
  return true;
}

std::uint16_t odbcreq::serverCursorType(bool& scrollable, std::uint32_t sensitivity, bool sensitivitySet,
                                        std::uint32_t cursorType, std::uint16_t keywordSensitivity) {
  // A sensitivity the application set wins even when it is 0: set to 0 with a keyword value of 2,
  // sens is 0 and the keyword is not consulted.
  const std::uint32_t sens = sensitivitySet ? sensitivity : keywordSensitivity;
  if (!scrollable) {
    return sens == 2 ? 4 : sens == 1 ? 5 : 0;
  }
  if (cursorType == SQL_CURSOR_STATIC) return 2;
  // This must come before the last line: a dynamic cursor with keyword value 1 and no sensitivity
  // of its own gives 2 here, where sens of 1 would otherwise give 3.
  if (!sensitivitySet && cursorType == SQL_CURSOR_DYNAMIC && keywordSensitivity == 1) return 2;
  return sens != 0 ? 3 : 1;
}

bool STATEMENT_INFO::isReadOnlyCursor() const {
  if (static_cast<std::uint32_t>(statementKind) != sqlkind::kSelect) return false;
  // FOR UPDATE is tested first, so it outranks even a read-only access mode. Read-only concurrency
  // counts only while the CONCURRENCY option is 0.
  if (parseFlags & sqlflag::kForUpdate) return false;
  return settings().accessMode == SQL_MODE_READ_ONLY || (parseFlags & sqlflag::kReadOnly) != 0 ||
         (req.concurrency == SQL_CONCUR_READ_ONLY && settings().opt.CONCURRENCY == 0);
}

// Each call overwrites req.scrollable from the attribute, so a value stored there earlier is lost.
std::uint16_t STATEMENT_INFO::calculateServerCursorTypeToUse() {
  // The cursor asked for by the statement's attributes; the open's reply
  // may still say the host's cursor does not scroll.
  req.scrollable = attrs.cursorScrollable != 0;
  return odbcreq::serverCursorType(req.scrollable, req.sensitivity, cursorSensitivitySet, cursorType,
                                   settings().opt.CURSORSENSITIVITY);
}

unsigned int STATEMENT_INFO::beginStatementRequest(std::uint16_t requestID, std::uint32_t bitmap,
                                                   std::size_t estimate, bool pmHandle) {
  const unsigned int rc = beginRequest(odbcreq::kServerID, requestID, bitmap, estimate);
  if (rc != 0) return rc;
  tqz::base::putU16BE(requestBase() + odbcreq::kRpbHandle, statementHandleNumber);
  if (pmHandle) tqz::base::putU16BE(requestBase() + odbcreq::kPmHandle, statementHandleNumber);
  return 0;
}

// Adds the parameters that create and change share and sends nothing. The first failure stops the
// later additions through rc. What the host now holds is recorded by the callers, after the send.
unsigned int STATEMENT_INFO::addRpbCommon(bool create, const char* name, std::size_t nameLength, const char* cursor,
                                          std::size_t cursorLength) {
  unsigned int rc = 0;
  CONNECT_INFO& conn = *connection;
  if (req.usesPackage) {
    // The library and the name as one pair, of the moment the call began.
    const ConnectionSettings& set = settings();
    rc = addByteParam(0x3808, 1);
    if (rc == 0) rc = addNameParam(0x3804, set.packageLibrary.data(), set.packageLibrary.size());
    if (rc == 0) rc = addNameParam(0x3801, set.packageName.data(), set.packageName.size());
    // The option value goes out as create package sends it.
    if (rc == 0) rc = addShortParam(0x3813, conn.req.packageOption);
  } else {
    rc = addByteParam(0x3808, 0);
    if (rc == 0 && !create) rc = addVarStrParam(0x3804, "", 0);
  }
  if (rc == 0) rc = addByteParam(0x3809, isReadOnlyCursor() ? 0x80 : 0xF0);
  // A package entry takes the place of the statement name. A change that passes no name sends
  // neither, so a call that alters only the cursor name or the timeout does not touch 0x3806.
  if (rc == 0 && req.packageEntry != nullptr && (create || name != nullptr)) {
    rc = addVarStrParamNoXLate(0x3806, req.packageEntry, kPackageNameLength);
  } else if (rc == 0 && name != nullptr) {
    rc = addNameParam(0x3806, name, nameLength);
  }
  if (rc == 0 && cursor != nullptr) rc = addVarStrParam(0x380B, cursor, cursorLength);
  const auto sqlKind = static_cast<std::uint32_t>(statementKind);
  if (rc == 0) rc = addShortParam(0x3812, rpbStatementType(sqlKind, parseFlags));
  if (sqlKind == sqlkind::kConnect || sqlKind == sqlkind::kDisconnect) conn.req.remoteConnection = true;
  // timeoutSent is signed and wider so that -1 can mean none sent, which differs from every real
  // timeout. With 30 already sent and 30 asked for, nothing is added; a timeout of 0 goes out as
  // all bits set.
  if (rc == 0 && settings().opt.QUERYTIMEOUT == 2 && static_cast<std::int64_t>(req.queryTimeout) != req.timeoutSent) {
    rc = addLongParam(0x3817, req.queryTimeout == 0 ? 0xFFFFFFFFu : req.queryTimeout);
  }
  return rc;
}

unsigned int STATEMENT_INFO::createSQLRPB() {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcreq.createSQLRPB");
  const std::size_t nameLength = std::strlen(req.statementName);
  const std::size_t cursorLength = std::strlen(cursorName);
  // The estimate allows two bytes for each name character: names of 18 and 15 characters give 200
  // + 2 * 33 = 266.
  rc = beginStatementRequest(odbcreq::kCreateRpb, kNoReplyBitmap, 200 + 2 * (nameLength + cursorLength));
  if (rc == 0) rc = addRpbCommon(true, req.statementName, nameLength, cursorName, cursorLength);
  const bool timeoutInBlock = settings().opt.QUERYTIMEOUT == 2;
  if (rc == 0) rc = sendDataStream();
  if (rc != 0) return rc;
  // The records of what was sent change only after a successful send, so a failed create leaves
  // rpbCreated and the cursor name as they were.
  req.cursorNameSent.assign(cursorName, cursorLength);
  if (timeoutInBlock) req.timeoutSent = req.queryTimeout;
  req.rpbCreated = true;
  return rc;
}

unsigned int STATEMENT_INFO::changeSQLRPB(const char* name, std::size_t nameLength, const char* cursor,
                                          std::size_t cursorLength) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcreq.changeSQLRPB");
  rc = beginStatementRequest(odbcreq::kChangeRpb, kNoReplyBitmap, 200 + 2 * (nameLength + cursorLength));
  if (rc == 0) rc = addRpbCommon(false, name, nameLength, cursor, cursorLength);
  const bool timeoutInBlock = settings().opt.QUERYTIMEOUT == 2;
  if (rc == 0) rc = sendDataStream();
  if (rc != 0) return rc;
  // A null cursor was not sent, so the name recorded from an earlier request still stands.
  if (cursor != nullptr) req.cursorNameSent.assign(cursor, cursorLength);
  if (timeoutInBlock) req.timeoutSent = req.queryTimeout;
  return rc;
}

unsigned int STATEMENT_INFO::deleteSQLRPB() {
  unsigned int rc = beginStatementRequest(odbcreq::kDeleteRpb, kNoReplyBitmap, 40);
  if (rc == 0) rc = sendDataStream();
  if (rc == 0) {
    req.rpbCreated = false;
    // A new block starts without a timeout, so forgetting the old one makes the next create send
    // it again, even when the value is the same.
    req.timeoutSent = -1;
  }
  return rc;
}

// The descriptor carries the statement's own number through pmHandle, the same one flowExecute
// names when it sends data. pmDescSent turns true only once the format went out.
unsigned int STATEMENT_INFO::createPMDesc(const unsigned char* format, std::size_t length) {
  unsigned int rc = beginStatementRequest(odbcreq::kCreatePmDesc, kNoReplyBitmap, 46 + length, true);
  if (rc == 0) rc = addGenParam(0x381E, format, length);
  if (rc == 0) rc = sendDataStream();
  if (rc == 0) req.pmDescSent = true;
  return rc;
}

unsigned int STATEMENT_INFO::deletePMDesc() {
  unsigned int rc = beginStatementRequest(odbcreq::kDeletePmDesc, kNoReplyBitmap, 40, true);
  if (rc == 0) rc = sendDataStream();
  if (rc == 0) req.pmDescSent = false;
  return rc;
}

// Works by the statement's number alone, without the marker descriptor's handle, and changes no
// field that records what was sent.
unsigned int STATEMENT_INFO::deleteORS() {
  unsigned int rc = beginStatementRequest(odbcreq::kDeleteOrs, kNoReplyBitmap, 40);
  if (rc == 0) rc = sendDataStream();
  return rc;
}
