// Bound columns of a rowset: where each value lies in the block, and its
// conversion into the application's buffers, row by row, with the row
// status each row earns.
#include <algorithm>
#include <cstring>

#include "base/util/byte_order.hpp"
#include "connection/odbcconn.hpp"
#include "conversions/odbcconv.hpp"
#include "conversions/odbcconv_types.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

using namespace odbcfetch;

namespace {

// Copies the rows of the current block into the application's bound columns and marks the status
// of rowset slots that fail, warn or stay empty. goOverBoundCols works column by column:
// getColData settles C type, strides and conversion route once, then walks the rows, placing each
// value through fixedPlace or, where that does not apply, valueAt. When the block runs out inside
// a rowset, further blocks are fetched and processRemainingRows goes on at the next free slot.
// fetch.position (block row) and fetch.rowsPlaced (slots filled) carry the state between these
// passes. A failed conversion costs only its row; a malformed block ends the call.
bool singleBlockKind(std::uint16_t subKind) { return subKind == 4 || subKind == 6 || subKind == 7; }

// getColData sends these types through boundLobValue instead of the ordinary conversion, because
// the block carries a locator for them and not the data.
bool isLocator(std::int16_t sqlType) {
  return sqlType == 960 || sqlType == 964 || sqlType == 968 || sqlType == 2452;
}

// Host types whose values a maximum length cuts, with their prefix bytes.
bool cutByMaxLength(std::int16_t sqlType, unsigned& prefix) {
  // The maximum counts data only, so callers add the prefix: with a maximum of 10, a 32-byte value
  // of type 448 is cut to 12 bytes and one of type 452 to 10. For other types prefix is left as it
  // was.
  switch (sqlType) {
    case 448: case 456: case 908: prefix = 2; return true;
    case 452: case 912: prefix = 0; return true;
    case 404: case 408: prefix = 4; return true;
    default: return false;
  }
}

}  // namespace

// Returns false only when the block or its layout does not hold the value, with the error already
// stored. NULL is a success: isNull is set and value stays null.
bool STATEMENT_INFO::valueAt(COLUMN_INFO& h, std::uint32_t column, std::uint32_t row, const unsigned char*& value,
                             SQLLEN& bytes, bool& isNull) {
  const Block& b = fetch.block;
  const DESCRIPTOR_INFO& ird = impRowDesc;
  value = nullptr;
  bytes = 0;
  isNull = false;
  // Columns count from 1, so 0 is refused along with anything past the last record.
  if (row >= b.rows || column == 0 || column > ird.records.count || b.rowData == nullptr) {
    errList.vstoreError(odbcmsg::kMalformedReply);
    return false;
  }
  // The indicator comes first, so a NULL is reported without its place in the row being worked out
  // or checked.
  if (h.replyIndicator != nullptr) {
    const unsigned char* ind = h.replyIndicator + std::uint64_t{row} * h.indicatorStride;
    if (static_cast<std::int16_t>(tqz::base::getU16BE(ind)) < 0) {
      isNull = true;
      return true;
    }
  }
  if (b.catalog) {
    if (h.dataPtr == nullptr) {
      isNull = true;
      return true;
    }
    value = static_cast<const unsigned char*>(h.dataPtr) + std::uint64_t{row} * h.rowStride;
    // For these types h.length leaves out the two prefix bytes lying before the data: a length of
    // 20 gives 22 bytes.
    const bool prefixed = h.sqlType == 448 || h.sqlType == 464 || h.sqlType == 100;
    bytes = static_cast<SQLLEN>(prefixed ? h.length + 2 : h.length);
    return true;
  }
  std::uint64_t at = 0;
  std::uint64_t width = 0;
  if (!b.variable) {
    const std::uint64_t rowStart = std::uint64_t{row} * ird.rowLength;
    // A column ends where the next one starts, the last one at the row's end. With rowLength 20
    // and offsets 4 and 10, the value in row 2 starts at 44 and is 6 bytes wide.
    const std::uint32_t next = column < ird.records.count ? ird.records[column + 1].rowOffset : ird.rowLength;
    // Offsets must ascend and stay inside the row, or the unsigned subtraction for the width would
    // wrap.
    if (next < h.rowOffset || next > ird.rowLength) {
      errList.vstoreError(odbcmsg::kMalformedReply);
      return false;
    }
    at = rowStart + h.rowOffset;
    width = next - h.rowOffset;
  } else {
    // The offset table was built by walking the values inside the block.
    const std::uint64_t columns = ird.records.count;
    // Entries run row by row: with 5 columns, row 2 and column 3 give entry 2 x 5 + 2 = 12.
    const std::uint64_t k = std::uint64_t{row} * columns + (column - 1);
    const std::uint64_t total = std::uint64_t{b.rows} * columns;
    std::uint32_t off = 0;
    std::uint32_t nextOff = 0;
    // Copied out with memcpy, so the table need not be aligned for 32-bit reads.
    std::memcpy(&off, b.offsets + 4 * k, 4);
    const std::uint64_t valueBytes = b.rowBytes - 8;
    if (k + 1 < total) {
      std::memcpy(&nextOff, b.offsets + 4 * (k + 1), 4);
    } else {
      // The last value of the block has no following entry and ends with the data, counted like
      // the offsets from rowData + 8.
      nextOff = static_cast<std::uint32_t>(valueBytes);
    }
    if (nextOff < off || nextOff > valueBytes) {
      errList.vstoreError(odbcmsg::kMalformedReply);
      return false;
    }
    at = 8 + std::uint64_t{off};
    width = nextOff - off;
  }
  // Testing at first keeps rowBytes - at from wrapping, and comparing width with what remains
  // avoids a sum that could overflow.
  if (at > b.rowBytes || width > b.rowBytes - at) {
    errList.vstoreError(odbcmsg::kMalformedReply);
    return false;
  }
  value = b.rowData + at;
  bytes = static_cast<SQLLEN>(width);
  unsigned prefix = 0;
  // fixedPlace makes the same cut; the two must stay alike, or a value's length would depend on
  // the path that found it.
  if (attrs.maxLength != 0 && cutByMaxLength(h.sqlType, prefix) &&
      static_cast<std::uint64_t>(bytes) > attrs.maxLength + prefix) {
    bytes = static_cast<SQLLEN>(attrs.maxLength + prefix);
  }
  return true;
}

STATEMENT_INFO::FixedPlace STATEMENT_INFO::fixedPlace(const COLUMN_INFO& h, std::uint32_t column) const {
  // What valueAt works out for every row of a block of fixed-length rows,
  // worked out once for a column; anything else is left to valueAt.
  FixedPlace place;
  const Block& b = fetch.block;
  const DESCRIPTOR_INFO& ird = impRowDesc;
  if (b.variable || b.catalog || b.rowData == nullptr || column == 0 || column > ird.records.count) return place;
  const std::uint32_t next = column < ird.records.count ? ird.records[column + 1].rowOffset : ird.rowLength;
  // One check of the whole block stands in for the range check valueAt makes for each value. If it
  // fails, the place stays unusable and valueAt reports the error at the row concerned.
  if (next < h.rowOffset || next > ird.rowLength || std::uint64_t{b.rows} * ird.rowLength > b.rowBytes) return place;
  place.valid = true;
  place.rowLength = ird.rowLength;
  place.offset = h.rowOffset;
  place.bytes = static_cast<SQLLEN>(next - h.rowOffset);
  unsigned prefix = 0;
  if (attrs.maxLength != 0 && cutByMaxLength(h.sqlType, prefix) &&
      static_cast<std::uint64_t>(place.bytes) > attrs.maxLength + prefix) {
    place.bytes = static_cast<SQLLEN>(attrs.maxLength + prefix);
  }
  return place;
}

// Fills the rowset from the current block and, if partial, from the blocks after it.
// fetch.position is advanced only on the partial path; otherwise it is left as found.
unsigned int STATEMENT_INFO::goOverBoundCols(long bindOffset) {
  unsigned int rc = 0;
  DESCRIPTOR_INFO& a = ard();
  const unsigned long columns = static_cast<unsigned long>(std::min(a.records.count, impRowDesc.records.count));
  const std::uint32_t rowset = fetch.rowsetSize;
  const std::uint32_t left = fetch.block.rows > fetch.position ? fetch.block.rows - fetch.position : 0;
  const bool cursorSubKind = req.subKind == 1 || req.subKind == 8 || req.subKind == 9;
  const bool oneRowAllowed = !fetch.oneRowMode || (settings().opt.DEBUG & 0x1000) != 0;
  // A scrollable cursor goes on into another block only when shortBlock is set; a forward-only one
  // also when a rowset of several rows outruns the rows left.
  const bool partial = fetch.shortBlock || (!req.scrollable && cursorSubKind && rowset > 1 && left < rowset && oneRowAllowed);
  // With a rowset of 10 and 4 rows left, a partial pass covers slots 0 to 3, while any other pass
  // covers all 10 and leaves 4 to 9 without a row.
  const std::uint32_t first = partial ? std::min(left, rowset) : rowset;
  if (partial && odbctrace::on()) {
    PiSvTrcData::ScopedRecord record(dTraceODBC);
    record << "multiFetch needed" << std::endl;
  }
  fetch.rowsPlaced = 0;
  fetch.crossed = false;
  for (unsigned long n = 1; n <= columns; ++n) {
    impRowDesc.records[n].bytesReturned = 0;
    COLUMN_INFO& app = a.records[n];
    if (app.dataPtr == nullptr) continue;
    if ((rc = getColData(n, app, bindOffset, first, static_cast<char*>(app.dataPtr), 0)) != 0) return rc;
  }
  // getColData marks these slots too, but it runs only for bound columns; without this loop a
  // rowset with none bound would miss its empty slots.
  for (std::uint32_t r = std::min(first, left); r < first; ++r) fetch.rowStatus[r] = kRowNoRow;
  if (!partial) {
    if (!req.scrollable) fetch.totalRows += std::min(rowset, left);
    return rc;
  }
  // The rowset goes on in the blocks that follow.
  std::uint32_t placed = first;
  fetch.position += first;
  fetch.totalRows += first;
  bool failed = false;
  while (placed < rowset) {
    if (req.cursorPosition == kAfterLast || singleBlockKind(req.subKind) || fetch.cursorClosed ||
        lastReturnCode == 700 || lastReturnCode == 701 || req.hostCursorClosed) {
      break;
    }
    // processRemainingRows takes its first slot from here, so it must be set before the next block
    // is processed.
    fetch.rowsPlaced = placed;
    const std::uint8_t noData = errList.flags & ERROR_LIST_INFO::kNoData;
    const unsigned int got = fillExtReceivingBuffer();
    // The end of the result inside a rowset is no SQL_NO_DATA of the call.
    errList.flags = static_cast<std::uint8_t>((errList.flags & ~ERROR_LIST_INFO::kNoData) | noData);
    if (got != 0) {
      failed = true;
      break;
    }
    fetch.crossed = true;
    if (fetch.block.rows == 0) break;
    if ((rc = processRemainingRows(columns, bindOffset)) != 0) return rc;
    placed = fetch.rowsPlaced;
  }
  for (std::uint32_t r = placed; r < rowset; ++r) fetch.rowStatus[r] = kRowNoRow;
  // Has to follow the loop above, which would overwrite it. A failed fetch shows as this row's
  // error and not in the return value, so the rows already placed still reach the caller.
  if (failed && placed < rowset) fetch.rowStatus[placed] = kRowError;
  fetch.rowsPlaced = placed;
  // Nothing placed at all is the end of the data for the caller.
  if (placed == 0) fetch.rowsPlaced = 0;
  return rc;
}

// Continues the rowset from the start of a new block. With 4 of 10 slots filled, a block of 3 rows
// fills slots 4 to 6, and a following block of 8 gives up 3 rows and keeps 5 unread.
unsigned int STATEMENT_INFO::processRemainingRows(unsigned long columns, long bindOffset) {
  unsigned int rc = 0;
  DESCRIPTOR_INFO& a = ard();
  const std::uint32_t start = fetch.rowsPlaced;
  const std::uint32_t n = std::min(fetch.rowsetSize - start, fetch.block.rows);
  for (unsigned long c = 1; c <= columns; ++c) {
    impRowDesc.records[c].bytesReturned = 0;
    COLUMN_INFO& app = a.records[c];
    if (app.dataPtr == nullptr) continue;
    if ((rc = getColData(c, app, bindOffset, start + n, static_cast<char*>(app.dataPtr), start)) != 0) return rc;
  }
  // Assigned and not added, because the new block is read from row 0; getColData relies on
  // position being 0 at this point.
  fetch.position = n;
  fetch.rowsPlaced = start + n;
  fetch.totalRows += n;
  return rc;
}

// Rows firstRow to endRow - 1 are rowset slots, not block rows. Returns nonzero only for a
// malformed block; other failures are left in the row status.
unsigned int STATEMENT_INFO::getColData(unsigned long column, COLUMN_INFO& app, long bindOffset, unsigned int endRow,
                                        char* data, unsigned int firstRow) {
  COLUMN_INFO& h = impRowDesc.records[column];
  DESCRIPTOR_INFO& a = ard();
  std::int16_t cType = app.type;
  if (cType == SQL_C_DEFAULT || cType == SQL_ARD_TYPE) {
    cType = odbcconv::getDefaultCType(cType == SQL_ARD_TYPE ? SQL_C_DEFAULT : cType, h, false,
                                      settings().opt.DATETIMETOCHAR);
  }
  app.cType = cType;
  if (cType == SQL_C_WCHAR) app.ccsid = 1202;
  else if (cType == SQL_C_CHAR) app.ccsid = static_cast<std::uint16_t>(a.clientCodePage());
  const std::uint32_t fixedLength = odbcconv::getCTypeLength(cType);
  // A C type of fixed length ignores the buffer length the application gave.
  const SQLLEN bufferLength = fixedLength != odbcconv::kUnbounded ? static_cast<SQLLEN>(fixedLength)
                                                                  : static_cast<SQLLEN>(app.iOctetLength_);
  const std::uint32_t terminator = odbcconv::getNullTerminatorLength(cType);
  const bool rowWise = a.bindType != SQL_BIND_BY_COLUMN;
  // Row-wise binding steps by the size of the application's row structure for data and lengths
  // alike. Column-wise, a 4-byte type puts slot 3 at byte 12 and its length at 3 x sizeof(SQLLEN).
  const std::uint64_t dataStride = rowWise ? a.bindType : static_cast<std::uint64_t>(bufferLength < 0 ? 0 : bufferLength);
  const std::uint64_t lengthStride = rowWise ? a.bindType : sizeof(SQLLEN);
  const std::uint64_t offset = static_cast<std::uint64_t>(bindOffset);
  // The block row the first slot reads: this pass starts at the fetch's position.
  const std::uint32_t blockFirst = fetch.position;
  const bool locator = isLocator(h.sqlType);
  const FixedPlace place = fixedPlace(h, static_cast<std::uint32_t>(column));
  const ConversionRoute route = conversionRoute(h.sqlType, h, cType);
  for (std::uint32_t r = firstRow; r < endRow; ++r) {
    currentRow = r;
    currentColumn = static_cast<std::uint32_t>(column);
    SQLUSMALLINT& status = fetch.rowStatus[r];
    // In a later pass with firstRow 4 and position 0, slot 4 reads block row 0.
    const std::uint32_t blockRow = blockFirst + (r - firstRow);
    if (blockRow >= fetch.block.rows) {
      status = kRowNoRow;
      continue;
    }
    unsigned char* target = reinterpret_cast<unsigned char*>(data) + offset + std::uint64_t{r} * dataStride;
    const odbcappbuf::LengthSlot indicator(app.indicatorPtr, offset + r * lengthStride);
    const odbcappbuf::LengthSlot octetLength(app.octetLengthPtr, offset + r * lengthStride);
    const unsigned char* value = nullptr;
    SQLLEN bytes = 0;
    bool isNull = false;
    if (place.valid) {
      isNull = place.isNullAt(h, blockRow);
      if (!isNull) {
        value = place.valueAt(fetch.block.rowData, blockRow);
        bytes = place.bytes;
      }
    } else if (!valueAt(h, static_cast<std::uint32_t>(column), blockRow, value, bytes, isNull)) {
      status = kRowError;
      return odbcmsg::kMalformedReply;
    }
    if (isNull) {
      if (!indicator) {
        // Nowhere to say NULL: this row fails, the others go on.
        errList.vstoreError(odbcmsg::kNullWithoutIndicator);
        status = kRowError;
        continue;
      }
      indicator.set(SQL_NULL_DATA);
      // The application also sees an empty string, provided the buffer has room for the
      // terminator.
      if (terminator != 0 && bufferLength >= static_cast<SQLLEN>(terminator)) std::memset(target, 0, terminator);
      continue;
    }
    if (locator) {
      SQLLEN out = 0;
      const unsigned int lob = boundLobValue(h, app, value, bytes, target, bufferLength, out);
      if (lob != 0 && !odbcmsg::isWarning(lob)) {
        status = kRowError;
        continue;
      }
      if (lob != 0) status = kRowSuccessWithInfo;
      if (octetLength) octetLength.set(out);
      // Both pointers may name the same memory; storing 0 would then wipe out the length just
      // written.
      if (indicator && !indicator.sameAs(octetLength)) indicator.set(0);
      continue;
    }
    // The flag is cleared so that it tells of this conversion alone, then merged back so that
    // warnings of earlier rows are not lost.
    const std::uint8_t warningBefore = errList.flags & ERROR_LIST_INFO::kWarningStored;
    errList.flags = static_cast<std::uint8_t>(errList.flags & ~ERROR_LIST_INFO::kWarningStored);
    h.bytesReturned = 0;
    SQLLEN out = 0;
    const unsigned int converted =
        odbcConvSQLtoC(*this, route, cType, value, target, bytes, bufferLength, h, app, out);
    const bool warned = (errList.flags & ERROR_LIST_INFO::kWarningStored) != 0;
    errList.flags = static_cast<std::uint8_t>(errList.flags | warningBefore);
    h.bytesReturned = 0;
    if (converted != 0 && !odbcmsg::isWarning(converted)) {
      status = kRowError;
      continue;
    }
    // An error an earlier column left on this row outranks a warning here.
    if (warned && status != kRowError) status = kRowSuccessWithInfo;
    if (octetLength) octetLength.set(out);
    if (indicator && !indicator.sameAs(octetLength)) indicator.set(0);
  }
  return 0;
}
