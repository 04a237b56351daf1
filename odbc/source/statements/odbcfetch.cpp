// Fetching rowsets: the entry checks of SQLFetch, SQLFetchScroll and
// SQLExtendedFetch, the rowset walk over the received block, and the fetch
// request that brings the next block.
#include <algorithm>
#include <climits>
#include <cstring>

#include "base/util/byte_order.hpp"
#include "connection/odbcconn.hpp"
#include "conversions/odbcconv.hpp"
#include "datastream/odbcds_reader.hpp"
#include "statements/odbcdesc_parse.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcparse.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

using namespace odbcfetch;

namespace {

// The test comes first so that no trace record is built while tracing is off.
void traceLine(const char* text) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << text << std::endl;
}

// For these kinds doFetch refuses a move and sends no fetch request: rows come only from the block
// already in place.
bool singleBlockKind(std::uint16_t subKind) { return subKind == 4 || subKind == 6 || subKind == 7; }
// With a kind outside this set, fillExtReceivingBuffer reports the end of the data instead of
// asking the host for a block.
bool cursorKind(std::uint16_t subKind) { return subKind == 1 || subKind == 8 || subKind == 9; }
// After either code a non-scrollable cursor gets no further request, though rows that came with it
// are still delivered. Code 700 also sets hostCursorClosed, which stops scrollable cursors too.
bool closingCode(std::int32_t code) { return code == 700 || code == 701; }

// Every non-NULL value with a length prefix claims no more than its field
// holds, in every row of the block; the block is refused otherwise, never
// read only as far as the field goes.
bool lengthsInsideFields(const DESCRIPTOR_INFO& ird, const Block& b) {
  const std::uint64_t columns = ird.records.count;
  for (std::uint32_t c = 1; c <= columns; ++c) {
    const COLUMN_INFO& h = ird.records[c];
    int prefix = 0;
    int unit = 0;
    if (!hasLengthPrefix(h.sqlType, prefix, unit)) continue;
    for (std::uint32_t row = 0; row < b.rows; ++row) {
      // A negative big-endian indicator marks NULL. The row is skipped because the bytes of a NULL
      // field need not hold a valid length.
      if (h.replyIndicator != nullptr &&
          static_cast<std::int16_t>(tqz::base::getU16BE(h.replyIndicator + std::uint64_t{row} * h.indicatorStride)) < 0)
        continue;
      std::uint64_t at = 0;
      std::uint64_t width = 0;
      if (!b.variable) {
        // A fixed field ends where the next column begins, and the last one at the row's end. With
        // offsets 0 and 12 and a row length of 20, the widths are 12 and 8. Offsets that go
        // backwards or past the row are refused, since the unsigned subtraction below would wrap.
        const std::uint32_t next = c < columns ? ird.records[c + 1].rowOffset : ird.rowLength;
        if (next < h.rowOffset || next > ird.rowLength) return false;
        at = std::uint64_t{row} * ird.rowLength + h.rowOffset;
        width = next - h.rowOffset;
      } else {
        if (b.rowBytes < 8 || b.offsets == nullptr) return false;
        // The offset table has one 4-byte entry per column per row, row after row. With 3 columns,
        // row 2 (counted from 0) and column 2 give k = 2 * 3 + 1 = 7, which is byte 28 of the
        // table.
        const std::uint64_t k = std::uint64_t{row} * columns + (c - 1);
        std::uint32_t off = 0;
        // Offsets count from the end of an 8-byte header. A value ends where the next entry
        // starts, across row borders too; the very last value has no next entry and ends with the
        // data.
        std::uint32_t nextOff = static_cast<std::uint32_t>(b.rowBytes - 8);
        std::memcpy(&off, b.offsets + 4 * k, 4);
        if (k + 1 < std::uint64_t{b.rows} * columns) std::memcpy(&nextOff, b.offsets + 4 * (k + 1), 4);
        if (nextOff < off) return false;
        at = 8 + std::uint64_t{off};
        width = nextOff - off;
      }
      // The order matters: width must cover the prefix before the prefix is read, and at must not
      // exceed rowBytes before it is subtracted from it.
      if (width < static_cast<std::uint64_t>(prefix) || at > b.rowBytes || width > b.rowBytes - at) return false;
      const unsigned char* v = b.rowData + at;
      const std::uint64_t declared = prefix == 2 ? tqz::base::getU16BE(v) : tqz::base::getU32BE(v);
      // The declared length counts units, not bytes. With a 2-byte prefix, 2-byte units and a
      // width of 22, a length of 10 fits exactly (20 bytes), while 11 needs 22 and is refused.
      if (declared * static_cast<std::uint64_t>(unit) > width - static_cast<std::uint64_t>(prefix)) return false;
    }
  }
  return true;
}

}  // namespace

void FetchState::reset() {
  block = Block{};
  position = getDataRow = totalRows = rowsetSize = rowsPlaced = 0;
  orientation = kNext;
  offset = 0;
  endOfData = 0;
  shortBlock = oneRowMode = openBlock = cursorClosed = firstRowset = getDataUsed = lobKept = crossed = false;
  rowsOnRecord = false;
  rowStatus.clear();
  getDataDone.clear();
  lobValue.clear();
  lobColumn = 0;
  hostRowsetRows = 0;
}

// Takes over the rows that came with the open's reply, so that the first fetch may be served
// without a request. Having no result data is no error here; openBlock is set only once a block
// was accepted.
unsigned int STATEMENT_INFO::cursorOpened() {
  fetch.reset();
  req.cursorPosition = kBeforeFirst;
  ParameterPointers& pp = currentReply();
  if (req.endOfDataPending) {
    // The open's prefetch met the end: the first fetch reports it, with no request.
    fetch.cursorClosed = true;
    return 0;
  }
  if (pp.resultData == nullptr) return 0;
  // The host may close the cursor while it still sends rows. Those rows are served first; when
  // they are used up, fillExtReceivingBuffer sees cursorClosed and ends without asking again.
  if (!req.scrollable && pp.errorClass != 0 && closingCode(pp.returnCode)) fetch.cursorClosed = true;
  lastErrorClass = pp.errorClass;
  lastReturnCode = pp.returnCode;
  const unsigned int rc = takeBlock();
  if (rc != 0) return rc;
  fetch.openBlock = true;
  return 0;
}

// Turns the current reply into fetch.block. The old block and positions are dropped first, and the
// new block counts as having rows on record only after its layout and lengths were checked.
unsigned int STATEMENT_INFO::takeBlock() {
  ParameterPointers& pp = currentReply();
  DESCRIPTOR_INFO& ird = impRowDesc;
  fetch.block = Block{};
  fetch.position = 0;
  fetch.getDataRow = 0;
  fetch.rowsOnRecord = false;
  if (pp.resultData == nullptr) return 0;
  // A catalog result may take its blocks its own way (raw rows rewritten).
  if (unsigned int taken = 0; catalogFetchHook != nullptr && catalogFetchHook->takeRawBlock(*this, taken)) return taken;
  if (const unsigned int rc = ird.updateColumnInfoForFetch(pp); rc != 0) return rc;
  // The length test guards the read of byte 21, whose lowest bit says that values are placed by an
  // offset table instead of at fixed positions.
  const bool variable =
      pp.reply != nullptr && pp.replyLength > 21 && (pp.reply[21] & 0x01) != 0 && !req.servingCatalog;
  odbcds::ResultLayout layout;
  const auto columns = static_cast<std::uint32_t>(ird.records.count);
  // Fixed rows must fit in the bytes received; the product is formed in 64 bits so that a huge row
  // count cannot wrap to a small size. Variable blocks have no fixed row length, so 0 is passed
  // and the product is not tested.
  if (odbcds::checkResultData(pp.resultData, columns, variable ? 0 : ird.rowLength, layout) != 0 ||
      (!variable && std::uint64_t{layout.rows} * ird.rowLength > layout.rowBytes) ||
      // Rows that take no byte at all could be claimed without end.
      (ird.rowLength == 0 && layout.indicatorSize == 0 && layout.rows > 0xFFFF)) {
    return errList.fail(odbcmsg::kMalformedReply);
  }
  Block& b = fetch.block;
  b.rows = layout.rows;
  b.columns = layout.columns;
  b.variable = variable && columns != 0;
  // The block points to its row data and offsets and owns neither, so code that frees the replies
  // must drop the block as well.
  b.rowData = layout.rowData;
  b.rowBytes = layout.rowBytes;
  b.offsets = b.variable ? pp.arrays[0] : nullptr;
  if (b.variable && b.offsets == nullptr && b.rows != 0) {
    return errList.fail(odbcmsg::kMalformedReply);
  }
  if (!lengthsInsideFields(ird, b)) {
    fetch.block = Block{};
    return errList.fail(odbcmsg::kMalformedReply);
  }
  fetch.rowsOnRecord = b.rows != 0;
  fetch.hostRowsetRows = b.rows;
  if (catalogFetchHook != nullptr) return catalogFetchHook->blockTaken(*this);
  return 0;
}

// The first fetch after the open fixes the family of calls: from kFetched only this function goes
// on, from kExtendedFetched only extendedFetch. The state changes before doFetch runs, so a fetch
// that fails there has made the choice too.
unsigned int STATEMENT_INFO::fetchScroll(std::uint16_t orientation, long offset) {
  unsigned int rc = 0;
  odbctrace::Scope trace(PiSvDTrace::UInt, &rc, "odbcfetch.fetchScroll");
  if (state != kResultOpen && state != kFetched) {
    return rc = errList.fail(odbcmsg::kInvalidCursorState);
  }
  if (state == kResultOpen) fetch.openBlock = fetch.openBlock && fetch.position == 0;
  state = kFetched;
  DESCRIPTOR_INFO& a = ard();
  DESCRIPTOR_INFO& i = ird();
  // The statement attributes keep these pointers on the statement; the
  // descriptor fields serve an application that set them there.
  SQLULEN* rows = rowsFetchedPtr != nullptr ? rowsFetchedPtr : i.rowsProcessedPtr;
  SQLUSMALLINT* status = rowStatusPtr != nullptr ? rowStatusPtr : i.arrayStatusPtr;
  // The size is capped, not cut: 0x100000001 would become 1 by a plain cast, but here becomes
  // 0xFFFFFFFF.
  return rc = doFetch(static_cast<std::uint32_t>(std::min<std::uint64_t>(a.arraySize, 0xFFFFFFFFu)), orientation,
                      offset, rows, status);
}

// Unlike fetchScroll, this takes the rowset size from the statement attributes and the count and
// status pointers from its arguments. The state it sets also makes doFetch report rows with
// warnings as plain successes.
unsigned int STATEMENT_INFO::extendedFetch(std::uint16_t orientation, long offset, SQLULEN* rowCountOut,
                                           SQLUSMALLINT* rowStatus) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcfetch.extendedFetch");
  if (state != kResultOpen && state != kExtendedFetched) {
    return rc = errList.fail(odbcmsg::kInvalidCursorState);
  }
  state = kExtendedFetched;
  return rc = doFetch(static_cast<std::uint32_t>(std::min<std::uint64_t>(attrs.rowsetSize, 0xFFFFFFFFu)),
                      orientation, offset, rowCountOut, rowStatus);
}

// Fetches one rowset: refuses what cannot be done, makes sure a block is at hand, has
// goOverBoundCols work through the rows, then sums up their statuses and moves the position. The
// end of the data is not an error: it returns 0 with kNoData set in errList.flags.
unsigned int STATEMENT_INFO::doFetch(std::uint32_t rowsetSize, std::uint16_t orientation, long offset,
                                     SQLULEN* rowsFetched, SQLUSMALLINT* statusArray) {
  unsigned int rc = 0;
  odbctrace::Scope trace(PiSvDTrace::UInt, &rc, "odbcfetch.doFetch");
  struct RowReset {
    STATEMENT_INFO& s;
    // Runs on every return, so that messages stored later are not tied to a row or column of this
    // fetch.
    ~RowReset() {
      s.currentRow = STATEMENT_INFO::kNone;
      s.currentColumn = STATEMENT_INFO::kNone;
    }
  } rowReset{*this};
  // Cleared before any check, so that a refused fetch does not leave the count of the previous
  // one.
  if (rowsFetched != nullptr) *rowsFetched = 0;
  fetch.rowsPlaced = 0;
  fetch.orientation = orientation;
  const auto sqlKind = static_cast<std::uint32_t>(statementKind);
  if (!((sqlKind == sqlkind::kSelect && state >= kResultOpen) || (sqlKind == sqlkind::kCall && callWithResultSets))) {
    return rc = errList.fail(odbcmsg::kInvalidCursorState);
  }
  // A fetch type that names no move, or a move a forward-only cursor cannot
  // make, is refused before the cursor is touched.
  const bool move = orientation >= kFirst && orientation <= kRelative;
  if ((orientation != kNext && !move && orientation != SQL_FETCH_BOOKMARK) || (move && !req.scrollable)) {
    return rc = errList.fail(odbcmsg::kFetchTypeOutOfRange);
  }
  if (req.pendingCode == -227 || req.pendingCode == -913) {
    // The open kept this error for the first fetch: reported with the
    // host's own code, and the cursor is closed on the host.
    const std::int32_t code = req.pendingCode;
    // Cleared so that the error is reported once. The code goes both to the error list and to the
    // last reply codes, which the end tests of later fetches read.
    req.pendingCode = 0;
    errList.hostCodes.errorClass = 1;
    errList.hostCodes.returnCode = code;
    lastErrorClass = 1;
    lastReturnCode = code;
    errList.vstoreError(odbcmsg::kHostError);
    closeCursor(0xF1);
    return rc = odbcmsg::kHostError;
  }
  const bool maxRowsReached = !req.scrollable && attrs.maxRows != 0 && fetch.totalRows >= attrs.maxRows;
  if (fetch.endOfData == 2 || maxRowsReached || (orientation == kNext && req.cursorPosition == kAfterLast)) {
    errList.flags |= ERROR_LIST_INFO::kNoData | ERROR_LIST_INFO::kRecords;
    // A rowset size of 0 is treated as 1, so one status entry is still written.
    if (statusArray != nullptr) std::fill(statusArray, statusArray + std::max(rowsetSize, 1u), kRowNoRow);
    return rc = 0;
  }
  // An offset wider than 32 bits keeps its direction (saturated), with 01S02.
  if (offset > INT32_MAX || offset < INT32_MIN) {
    fetch.offset = offset > 0 ? INT32_MAX : INT32_MIN;
    errList.vstoreError(odbcmsg::warning(odbcmsg::kOptionValueChanged));
  } else {
    fetch.offset = static_cast<std::int32_t>(offset);
  }
  if (move && singleBlockKind(req.subKind)) {
    return rc = errList.fail(odbcmsg::kAttributeCannotBeSetNow);
  }
  std::uint32_t rowset = rowsetSize == 0 ? 1 : rowsetSize;
  // The last rowset shrinks to the rows still allowed: with maxRows 10 and 8 rows counted, a
  // rowset of 5 becomes 2. The subtraction cannot wrap, because a limit already reached has
  // returned above.
  if (!req.scrollable && attrs.maxRows != 0) {
    rowset = static_cast<std::uint32_t>(std::min<std::uint64_t>(rowset, attrs.maxRows - fetch.totalRows));
  }
  fetch.rowsetSize = rowset;
  fetch.rowStatus.assign(rowset, kRowSuccess);
  const std::uint32_t rowNumberBefore = fetch.totalRows;
  if (!singleBlockKind(req.subKind)) {
    rc = fillExtReceivingBuffer();
    // The flag must be tested along with rc, because fillExtReceivingBuffer reports the end of the
    // data with a return of 0.
    if (rc != 0 || (errList.flags & ERROR_LIST_INFO::kNoData)) {
      if (statusArray != nullptr) std::fill(statusArray, statusArray + rowset, rc != 0 ? kRowError : kRowNoRow);
      return rc;
    }
  }
  DESCRIPTOR_INFO& a = ard();
  const std::uint32_t firstRowInBlock = fetch.position;
  rc = goOverBoundCols(a.bindOffsetPtr != nullptr ? static_cast<long>(*a.bindOffsetPtr) : 0);
  if (rc != 0) return rc;
  const bool across = fetch.rowsPlaced != 0;
  // For a rowset that stays in one block, the count follows from the rows left: with 10 rows,
  // position 8 and a rowset of 5, 2 are fetched. When rowsPlaced is not 0, the rows were counted
  // as they were placed, and that count is used instead.
  const std::uint32_t left = fetch.block.rows > firstRowInBlock ? fetch.block.rows - firstRowInBlock : 0;
  const std::uint32_t fetched = across ? fetch.rowsPlaced : std::min(rowset, left);
  if (fetched == 0) {
    // While this stays 2, later fetches return no data at the check near the top, without a
    // request.
    fetch.endOfData = 2;
    errList.flags |= ERROR_LIST_INFO::kNoData | ERROR_LIST_INFO::kRecords;
    if (statusArray != nullptr) std::fill(statusArray, statusArray + rowset, kRowNoRow);
    return rc = 0;
  }
  const bool extended = state == kExtendedFetched;
  bool allErrors = true;
  bool anyOther = false;
  for (std::uint32_t r = 0; r < fetched; ++r) {
    SQLUSMALLINT& st = fetch.rowStatus[r];
    // Done before the two tests below, so that for an extended fetch a row with a warning does not
    // count as different from success. Error rows keep their status in both families.
    if (extended && st == kRowSuccessWithInfo) st = kRowSuccess;
    if (st != kRowError) allErrors = false;
    if (st != kRowSuccess) anyOther = true;
  }
  if (allErrors) {
    // No row delivered fails the call, whichever function fetched: an
    // application that reads only the return code must not take the rowset
    // for data. A single row's own record says why; a rowset of several
    // adds one for the call.
    if (fetched > 1) {
      currentRow = kNone;
      currentColumn = kNone;
      errList.vstoreError(odbcmsg::kAllRowsFailed);
    }
    rc = odbcmsg::kAllRowsFailed;
  } else if (anyOther && !extended) {
    errList.flags |= ERROR_LIST_INFO::kWarningStored;
  }
  if (rowsFetched != nullptr) *rowsFetched = fetched;
  if (statusArray != nullptr) std::copy(fetch.rowStatus.begin(), fetch.rowStatus.end(), statusArray);
  if (!across) fetch.position = std::min(fetch.block.rows, firstRowInBlock + rowset);
  // SQLGetData reads the first row of the rowset (the row taken, for a rowset of 1).
  fetch.getDataRow = fetch.crossed ? 0 : firstRowInBlock;
  fetch.rowsOnRecord = !fetch.crossed || fetch.block.rows != 0;
  // Progress of SQLGetData belongs to the row it was read from, so it is dropped when a new rowset
  // arrives. The flag spares fetches without such calls the pass over all columns.
  if (fetch.getDataUsed) {
    for (std::uint64_t n = 1; n <= impRowDesc.records.count; ++n) impRowDesc.records[n].bytesReturned = 0;
    fetch.getDataUsed = false;
    // Zeroed in place: the next SQLGetData finds it sized.
    std::fill(fetch.getDataDone.begin(), fetch.getDataDone.end(), std::uint8_t{0});
    fetch.lobKept = false;
    fetch.lobValue.clear();
  }
  // The number is that of the rowset's first row: with 8 rows counted before this fetch, it is 9.
  currentRowNumber = std::uint64_t{rowNumberBefore} + 1;
  attrs.previousRowsetSize = rowset;
  // RELATIVE fetches and ABSOLUTE 0 leave the recorded position alone, and so does a last reply
  // that said end of data; otherwise kAfterLast or kBeforeFirst could be overwritten.
  const bool noMove = orientation == kRelative || (orientation == kAbsolute && fetch.offset == 0);
  if (!noMove && req.cursorPosition != kAfterLast && !(lastErrorClass == 1 && lastReturnCode == 100)) {
    req.cursorPosition = kOnRow;
  }
  return rc;
}

// Sees to it that the block has a row for the walk. A return of 0 means either rows or, with
// kNoData set, the end; kNoData is set only while rowsPlaced is 0, since a rowset that already
// holds rows must still be delivered.
unsigned int STATEMENT_INFO::fillExtReceivingBuffer() {
  // Rows left in the block: nothing to do but note the open's block as begun
  // (no trace scope on this path, which every fetch of a row takes). A
  // scrollable cursor's rowsets come from the host each time they move.
  if (fetch.position < fetch.block.rows && fetch.orientation == kNext) {
    fetch.openBlock = false;
    return 0;
  }
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcfetch.fillExtReceivingBuffer");
  // The end is known here without asking the host. A scrollable cursor ends this way only by its
  // kind or by hostCursorClosed, since it can still move back after its last row.
  const bool end = (!req.scrollable && (fetch.cursorClosed || closingCode(lastReturnCode) ||
                                        (singleBlockKind(req.subKind) && fetch.block.rowData != nullptr))) ||
                   !cursorKind(req.subKind) || req.hostCursorClosed;
  if (end) {
    replies[0].freeServerDataStream();
    replies[1].freeServerDataStream();
    fetch.block = Block{};
    fetch.position = 0;
    fetch.rowsOnRecord = false;
    req.cursorPosition = kAfterLast;
    if (fetch.rowsPlaced == 0) errList.flags |= ERROR_LIST_INFO::kNoData | ERROR_LIST_INFO::kRecords;
    return rc;
  }
  // Replies and block go together, before the request: the block points to reply data and would
  // dangle if it were kept.
  replies[0].freeServerDataStream();
  replies[1].freeServerDataStream();
  fetch.block = Block{};
  fetch.position = 0;
  fetch.rowsOnRecord = false;
  fetch.openBlock = false;
  rc = odbcExtFetch();
  ParameterPointers& pp = currentReply();
  // At this point kHostError only says that the reply carried a code; nothing is stored yet. The
  // branches sort it into end of data, error (negative) and warning, and after a warning the rows
  // are used as usual.
  if (rc == odbcmsg::kHostError) {
    if (lastErrorClass == 1 && lastReturnCode == 100) {
      if (req.scrollable) {
        // RELATIVE 0 after the last row stays there.
        const bool forward = fetch.orientation == kNext ||
                             ((fetch.orientation == kAbsolute || fetch.orientation == kRelative) && fetch.offset > 0) ||
                             (fetch.orientation == kRelative && fetch.offset == 0 && req.cursorPosition == kAfterLast);
        setCursorPos(forward ? 5 : 4, 0);
        req.cursorPosition = forward ? kAfterLast : kBeforeFirst;
      }
      replies[0].freeServerDataStream();
      replies[1].freeServerDataStream();
      if (fetch.rowsPlaced == 0) errList.flags |= ERROR_LIST_INFO::kNoData | ERROR_LIST_INFO::kRecords;
      return rc = 0;
    }
    if (lastReturnCode < 0) {
      errList.vstoreError(odbcmsg::kHostError);
      return rc;
    }
    // These codes go with an expected end of the cursor or are muted by a setting, so no warning
    // is stored for them.
    const bool silent = singleBlockKind(req.subKind) || fetch.cursorClosed || closingCode(lastReturnCode) ||
                        (lastReturnCode == 420 && (settings().opt.DEBUG & 0x200) != 0);
    if (!silent) errList.vstoreError(odbcmsg::warning(odbcmsg::kHostError));
    rc = 0;
  } else if (rc != 0) {
    return rc;
  }
  if (pp.resultData == nullptr) {
    traceLine("Expected result data but it was not present!");
    errList.vstoreError(odbcmsg::kMalformedReply);
    replies[0].freeServerDataStream();
    replies[1].freeServerDataStream();
    return rc = odbcmsg::kMalformedReply;
  }
  return rc;
}

// Sends one fetch request and hands the reply to takeFetchReply. It stores no message for host
// codes: the caller reads them from lastErrorClass and lastReturnCode when kHostError comes back.
unsigned int STATEMENT_INFO::odbcExtFetch() {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcfetch.odbcExtFetch");
  ParameterPointers& pp = currentReply();
  pp.freeServerDataStream();
  // Sets the same codes as a host reply that met the end, so that the caller handles both alike,
  // though nothing was sent.
  auto end = [&]() {
    lastErrorClass = 1;
    lastReturnCode = 100;
    return rc = odbcmsg::kHostError;
  };
  std::uint32_t absoluteRow = 0;
  if (fetch.orientation == kNext) {
    if (req.cursorPosition == kAfterLast) return end();
    // Noted before the request, because the reply may change cursorPosition.
    fetch.firstRowset = req.cursorPosition == kBeforeFirst;
  } else {
    rc = positionForFetch(absoluteRow);
    if (rc != 0) return rc;
  }
  const std::uint32_t rowset = fetch.oneRowMode ? 1 : fetch.rowsetSize;
  req.requestedRows = rowset;
  fetch.shortBlock = false;
  const std::size_t cursorLength = std::char_traits<char>::length(cursorName);
  const std::uint32_t bitmap = (settings().opt.StradaSQLSTATES != 0 ? 0x86u : 0x84u) << 24;
  rc = beginStatementRequest(odbcreq::kFetch, bitmap, 80 + 2 * cursorLength);
  updateBlockingFactor(fetch.orientation);
  if (rc == 0) {
    // The block is limited either by bytes or by rows; one request never carries both limits.
    if (req.blockBytes != 0) {
      rc = addByteParam(0x3833, 0xE8);
      if (rc == 0) rc = addLongParam(0x3834, req.blockBytes);
    } else {
      rc = addLongParam(0x380C, req.rowsPerBlock);
    }
  }
  unsigned char position[6] = {};
  // Row 0 means that no absolute row is wanted, and only two zero bytes are sent. Row 300 is sent
  // as six bytes: 00 08 00 00 01 2C.
  if (absoluteRow != 0) {
    tqz::base::putU16BE(position, 8);
    tqz::base::putU32BE(position + 2, absoluteRow);
  }
  if (rc == 0) rc = addGenParam(0x380E, position, absoluteRow != 0 ? 6 : 2);
  if (rc == 0) rc = addVarStrParam(0x380B, cursorName, cursorLength);
  if (rc != 0) return rc;
  rc = sendRcvDataStream(pp);
  if (rc != 0) return rc;
  return rc = takeFetchReply(rowset);
}

// Records the reply's codes first, then settles the end of the data, and only then takes the
// block.
unsigned int STATEMENT_INFO::takeFetchReply(std::uint32_t rowset) {
  ParameterPointers& pp = currentReply();
  lastErrorClass = pp.errorClass;
  lastReturnCode = pp.returnCode;
  const bool endOfData = pp.errorClass == 1 && pp.returnCode == 100;
  if (!req.scrollable && (endOfData || closingCode(pp.returnCode))) fetch.cursorClosed = true;
  // Only forward moves are settled here. Other moves that meet the end go on and return kHostError
  // below, and fillExtReceivingBuffer then chooses the side.
  if (endOfData && (fetch.orientation == kNext || (fetch.orientation == kAbsolute && fetch.offset > 0))) {
    req.cursorPosition = kAfterLast;
    return odbcmsg::kHostError;
  }
  if (pp.returnCode == 700) req.hostCursorClosed = true;
  // Kept aside so that a block taken without trouble does not hide the host's code; a block that
  // is refused takes precedence over it.
  const unsigned int result = pp.errorClass != 0 ? odbcmsg::kHostError : 0;
  if (pp.resultData != nullptr) {
    const unsigned int rc = takeBlock();
    if (rc != 0) return rc;
  }
  // Marks a clean reply that brought fewer rows than the blocking factor, such as 40 where
  // rowsPerBlock is 100. A rowset of one row never sets it.
  if (fetch.orientation == kNext && !req.scrollable && pp.errorClass == 0 && pp.returnCode == 0 && rowset > 1 &&
      fetch.block.rows < req.rowsPerBlock) {
    fetch.shortBlock = true;
  }
  return result;
}

// Fetches a single block outside the rowset walk: it neither checks the statement state nor sets a
// rowset, and leaves the rows in fetch.block. As in doFetch, the end of the data is a return of 0
// with kNoData set.
unsigned int STATEMENT_INFO::fetchBaseNamesFromAlias() {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcfetch.fetchBaseNamesFromAlias");
  ParameterPointers& pp = currentReply();
  pp.freeServerDataStream();
  const std::size_t cursorLength = std::char_traits<char>::length(cursorName);
  rc = beginStatementRequest(odbcreq::kFetch, 0x86000000u, 80 + 2 * cursorLength);
  updateBlockingFactor(kNext);
  if (rc == 0) rc = addLongParam(0x380C, req.rowsPerBlock);
  if (rc != 0) return rc;
  rc = sendRcvDataStream(pp);
  if (rc != 0) return rc;
  lastErrorClass = pp.errorClass;
  lastReturnCode = pp.returnCode;
  if (pp.errorClass == 1 && pp.returnCode == 100) {
    replies[0].freeServerDataStream();
    replies[1].freeServerDataStream();
    errList.flags |= ERROR_LIST_INFO::kNoData | ERROR_LIST_INFO::kRecords;
    return rc = 0;
  }
  // A negative code fails the call, while a positive one is at most stored as a warning and the
  // block is still taken.
  if (pp.errorClass != 0 && pp.returnCode < 0) {
    return rc = errList.fail(odbcmsg::kHostError);
  }
  if (pp.errorClass != 0 && !(singleBlockKind(req.subKind) || fetch.cursorClosed || closingCode(pp.returnCode))) {
    errList.vstoreError(odbcmsg::warning(odbcmsg::kHostError));
  }
  if (pp.resultData == nullptr) {
    return rc = errList.fail(odbcmsg::kMalformedReply);
  }
  return rc = takeBlock();
}
