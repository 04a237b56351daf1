// LOB columns of fetched rows, read through their locators (request 0x1816,
// fetchRtvLOBData): SQLGetData of a LOB column in parts into SQL_C_CHAR or
// SQL_C_BINARY, each part asked of the host as it is wanted. A bound LOB
// column and the other C types are not built yet (HYC00).
#include <algorithm>
#include <cstring>

#include "base/util/byte_order.hpp"
#include "odbcmsgids.hpp"
#include "odbcstmt.hpp"

unsigned int STATEMENT_INFO::boundLobValue(COLUMN_INFO&, COLUMN_INFO&, const unsigned char*, SQLLEN, unsigned char*,
                                           SQLLEN, SQLLEN&) {
  errList.vstoreError(odbcmsg::kNotSupported);
  return odbcmsg::kNotSupported;
}

unsigned int STATEMENT_INFO::getLobData(std::uint32_t, COLUMN_INFO& h, COLUMN_INFO& app, const unsigned char* value,
                                        SQLLEN bytes, char* target, long bufferLength, long* indicator,
                                        std::uint8_t& done) {
  const int cType = app.cType;
  if (cType != SQL_C_CHAR && cType != SQL_C_BINARY) {
    errList.vstoreError(odbcmsg::kNotSupported);
    return odbcmsg::kNotSupported;
  }
  if (bytes < 4) {
    errList.vstoreError(odbcmsg::kMalformedReply);
    return odbcmsg::kMalformedReply;
  }
  if (done == 2) {
    errList.flags |= ERROR_LIST_INFO::kNoData;
    return 0;
  }
  const std::uint32_t locator = tqz::base::getU32BE(value);
  // A double-byte LOB counts its length and offset in characters.
  lobDoubleByte = h.sqlType == 968;
  const std::size_t unit = lobDoubleByte ? 2 : 1;
  const std::size_t terminator = cType == SQL_C_CHAR ? 1 : 0;
  const auto offset = static_cast<std::uint32_t>(h.bytesReturned);
  unsigned int rc = fetchRtvLOBData(locator, 0, offset);
  if (rc != 0) return rc;
  const std::uint64_t left = lobChunk.length;  // units from the offset on
  const std::size_t room = bufferLength > static_cast<long>(terminator) ? bufferLength - terminator : 0;
  const std::uint64_t take = std::min<std::uint64_t>(left, room / unit);
  if (left != 0 && take == 0) {
    // Room for the terminator at most: the length is told, nothing is taken.
    if (indicator != nullptr) *indicator = static_cast<long>(left * unit);
    if (target != nullptr && terminator != 0 && bufferLength >= 1) target[0] = '\0';
    errList.vstoreError(odbcmsg::warning(odbcmsg::kLobTruncated));
    return 0;
  }
  std::size_t written = 0;
  if (take != 0) {
    if ((rc = fetchRtvLOBData(locator, static_cast<std::uint32_t>(take), offset)) != 0) return rc;
    if (lobChunk.bytes != take * unit) {
      errList.vstoreError(odbcmsg::kMalformedReply);
      return odbcmsg::kMalformedReply;
    }
    if (cType == SQL_C_BINARY) {
      std::memcpy(target, lobChunk.data, lobChunk.bytes);
      written = lobChunk.bytes;
    } else {
      written = room;
      rc = e2a(lobChunk.data, target, lobChunk.bytes, written);
      if (rc != 0) {
        errList.vstoreError(odbcmsg::kDataNotConverted);
        return odbcmsg::kDataNotConverted;
      }
    }
  }
  if (terminator != 0) target[written] = '\0';
  if (indicator != nullptr) *indicator = static_cast<long>(left * unit);
  h.bytesReturned = offset + static_cast<std::uint32_t>(take);
  if (take < left) {
    errList.vstoreError(odbcmsg::warning(odbcmsg::kLobTruncated));
    done = 1;
  } else {
    done = 2;
  }
  return 0;
}
