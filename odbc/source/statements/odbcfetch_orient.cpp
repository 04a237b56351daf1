// Positioning of a scrollable cursor before a fetch, by orientation and
// offset, and the refresh of the first row of a rowset.
//
// The host's cursor stands before the first row, on a row, or after the
// last; a fetch of n rows returns the n rows after it and leaves it on the
// last one returned. So the current rowset starts (rows in its block - 1)
// rows before the host's position, and each orientation moves the host's
// cursor to just before the rowset it wants. A move that finds no row there
// (class 1 / 100) leaves the cursor before the first or after the last row.
#include <algorithm>
#include <cstdint>

#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

using namespace odbcfetch;

namespace {

// Scroll options of the positioning request.
constexpr std::uint16_t kToLast = 3;
constexpr std::uint16_t kBeforeFirstRow = 4;
constexpr std::uint16_t kByRelative = 7;

// Offsets are worked out in 64 bits; one beyond what the request can carry
// still points past the same end of the result, so it is cut to 32 bits
// without changing its direction.
std::int32_t toWire(std::int64_t n) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, INT32_MIN, INT32_MAX));
}

}  // namespace

// 0 when the cursor moved onto a row (or before the first row for
// kBeforeFirstRow), kNoRow when the host found no row there, or the failure.
unsigned int STATEMENT_INFO::moveHostCursor(std::uint16_t option, std::int64_t offset, bool& noRow) {
  noRow = false;
  const unsigned int rc = setCursorPos(option, toWire(offset));
  if (rc != odbcmsg::kHostError) return rc;
  ParameterPointers& pp = currentReply();
  lastErrorClass = pp.errorClass;
  lastReturnCode = pp.returnCode;
  if (pp.returnCode < 0) {
    return errList.fail(odbcmsg::kHostError);
  }
  if (pp.returnCode == 100) {
    noRow = true;
    return 0;
  }
  // Another warning of the host: told, and the fetch goes on.
  const bool silent = req.subKind == 4 || req.subKind == 6 || req.subKind == 7 || fetch.cursorClosed ||
                      pp.returnCode == 700 || pp.returnCode == 701;
  if (!silent) errList.vstoreError(odbcmsg::warning(odbcmsg::kHostError));
  return 0;
}

unsigned int STATEMENT_INFO::positionForFetch(std::uint32_t& absoluteRow) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcfetch.positionForFetch");
  absoluteRow = 0;
  std::uint8_t& at = req.cursorPosition;
  const std::int64_t n = fetch.offset;
  const std::int64_t rowset = fetch.rowsetSize == 0 ? 1 : fetch.rowsetSize;
  const std::int64_t inBlock = fetch.hostRowsetRows;
  auto end = [&]() {
    lastErrorClass = 1;
    lastReturnCode = 100;
    return rc = odbcmsg::kHostError;
  };
  bool noRow = false;
  auto move = [&](std::uint16_t option, std::int64_t offset) { return rc = moveHostCursor(option, offset, noRow); };
  // Row n from the start: in the fetch itself for a cursor whose rows stay
  // put, else by moving to just before it.
  auto absolute = [&](std::int64_t row) -> unsigned int {
    fetch.firstRowset = row == 1;
    const bool staticRows = cursorType == SQL_CURSOR_STATIC ||
                            (cursorType == SQL_CURSOR_DYNAMIC && settings().opt.CURSORSENSITIVITY == 1 &&
                             !cursorSensitivitySet);
    if (staticRows) {
      // Beyond the 32 bits of the request no row can be there.
      if (row > INT32_MAX) {
        at = kAfterLast;
        return end();
      }
      absoluteRow = static_cast<std::uint32_t>(row);
      return 0;
    }
    if (at != kBeforeFirst && move(kBeforeFirstRow, 0) != 0) return rc;
    if (row >= 2) {
      if (move(kByRelative, row - 1) != 0) return rc;
      if (noRow) {
        at = kAfterLast;
        return end();
      }
    }
    return 0;
  };

  switch (fetch.orientation) {
    case kFirst:
      fetch.firstRowset = true;
      if (at != kBeforeFirst && move(kBeforeFirstRow, 0) != 0) return rc;
      break;
    case kLast:
      fetch.firstRowset = false;
      if (move(kToLast, 0) != 0) return rc;
      if (noRow) {
        at = kAfterLast;
        return end();
      }
      if (move(kByRelative, -rowset) != 0) return rc;
      // Fewer rows than a rowset: the last rowset is all of them.
      if (noRow) fetch.firstRowset = true;
      break;
    case kPrior:
      if (at == kAfterLast) {
        fetch.firstRowset = false;
        if (move(kByRelative, -(rowset + 1)) != 0) return rc;
        if (noRow) fetch.firstRowset = true;
      } else if (at == kBeforeFirst) {
        fetch.firstRowset = false;
        return end();
      } else if (fetch.firstRowset) {
        at = kBeforeFirst;
        fetch.firstRowset = false;
        return end();
      } else {
        // Onto the first row of the prior rowset, then just before it.
        if (move(kByRelative, 1 - (rowset + inBlock)) != 0) return rc;
        if (noRow) {
          // The prior rowset would start before the first row: the first
          // rowset instead, with 01S06.
          if (move(kBeforeFirstRow, 0) != 0) return rc;
          fetch.firstRowset = true;
          errList.vstoreError(odbcmsg::warning(odbcmsg::kFetchBeforeFirstRowset));
        } else {
          if (move(kByRelative, -1) != 0) return rc;
          // Before the first row is where the step was meant to go.
          if (noRow) fetch.firstRowset = true;
        }
      }
      break;
    case kAbsolute:
      if (n == 0) {
        at = kBeforeFirst;
        return end();
      }
      if (n > 0) {
        if (absolute(n) != 0) return rc;
        break;
      }
      fetch.firstRowset = false;
      if (move(kToLast, 0) != 0) return rc;
      if (noRow) {
        at = kBeforeFirst;
        return end();
      }
      if (move(kByRelative, n + 1) != 0) return rc;
      if (noRow) {
        at = kBeforeFirst;
        return end();
      }
      if (move(kByRelative, -1) != 0) return rc;
      if (noRow) fetch.firstRowset = true;
      break;
    case kRelative:
      if (at == kBeforeFirst) {
        fetch.firstRowset = false;
        if (n < 1) return end();
        if (absolute(n) != 0) return rc;
      } else if (at == kAfterLast) {
        if (n >= 0) return end();
        if (move(kByRelative, n) != 0) return rc;
        if (noRow) {
          at = kBeforeFirst;
          return end();
        }
        if (move(kByRelative, -1) != 0) return rc;
        if (noRow) fetch.firstRowset = true;
      } else if (n < 0) {
        if (fetch.firstRowset) {
          at = kBeforeFirst;
          return end();
        }
        // Onto the first row of the wanted rowset, then just before it.
        if (move(kByRelative, n - inBlock + 1) != 0) return rc;
        if (noRow) {
          if (rowset < -n) {
            at = kBeforeFirst;
            return end();
          }
          fetch.firstRowset = true;
          errList.vstoreError(odbcmsg::warning(odbcmsg::kFetchBeforeFirstRowset));
          if (move(kBeforeFirstRow, 0) != 0) return rc;
        } else {
          if (move(kByRelative, -1) != 0) return rc;
          if (noRow) fetch.firstRowset = true;
        }
      } else {
        fetch.firstRowset = false;
        if (n != inBlock) {
          if (move(kByRelative, n - inBlock) != 0) return rc;
          // n = 0 asks for the current rowset again: before the first row is
          // then where it starts.
          if (noRow && n != 0) {
            at = kAfterLast;
            return end();
          }
          if (noRow) fetch.firstRowset = true;
        }
      }
      break;
    default:
      break;
  }
  at = kOnRow;
  return rc;
}

unsigned int STATEMENT_INFO::refreshFirstRow() {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcfetch.refreshFirstRow");
  const std::uint32_t inBlock = fetch.hostRowsetRows;
  if (req.cursorPosition != kOnRow || inBlock == 0) {
    return rc = errList.fail(odbcmsg::kInvalidCursorState);
  }
  // Just before the rowset's first row, one fetch of that row into the
  // first slot of the bound rowset, then back to where the rowset ends, so
  // the next fetch goes on after it.
  bool noRow = false;
  if ((rc = moveHostCursor(kByRelative, -std::int64_t{inBlock}, noRow)) != 0) return rc;
  const std::uint32_t rowsetBefore = fetch.rowsetSize;
  const std::uint16_t orientationBefore = fetch.orientation;
  fetch.orientation = kNext;
  fetch.rowsetSize = 1;
  fetch.rowStatus.assign(1, kRowSuccess);
  fetch.rowsPlaced = 0;
  req.cursorPosition = noRow ? kBeforeFirst : kOnRow;
  replies[0].freeServerDataStream();
  replies[1].freeServerDataStream();
  rc = odbcExtFetch();
  fetch.orientation = orientationBefore;
  if (rc == odbcmsg::kHostError && lastErrorClass == 1 && lastReturnCode == 100) {
    // The row is gone from the result since it was fetched.
    errList.vstoreError(odbcmsg::kHostError);
  } else if (rc == 0 && fetch.block.rows != 0) {
    DESCRIPTOR_INFO& a = ard();
    rc = goOverBoundCols(a.bindOffsetPtr != nullptr ? static_cast<long>(*a.bindOffsetPtr) : 0);
  }
  fetch.rowsetSize = rowsetBefore;
  fetch.position = fetch.block.rows;
  fetch.getDataRow = 0;
  fetch.hostRowsetRows = inBlock;
  req.cursorPosition = kOnRow;
  if (rc != 0) return rc;
  if (inBlock > 1) rc = moveHostCursor(kByRelative, std::int64_t{inBlock} - 1, noRow);
  return rc;
}
