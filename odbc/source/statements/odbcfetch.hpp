#pragma once
// What a statement keeps while it hands out the rows of an open cursor: the
// block the last reply brought (checked once, when it arrived), where the
// fetch stands in it, the rowset being filled and its row status, and what
// SQLGetData keeps between the parts of one value.
#include <sql.h>

#include <cstdint>
#include <memory>
#include <vector>

struct COLUMN_INFO;

namespace odbcfetch {

// Row status values written into application arrays.
constexpr SQLUSMALLINT kRowSuccess = 0;
constexpr SQLUSMALLINT kRowNoRow = 3;
constexpr SQLUSMALLINT kRowError = 5;
constexpr SQLUSMALLINT kRowSuccessWithInfo = 6;

// Fetch orientations.
constexpr std::uint16_t kNext = 1;
constexpr std::uint16_t kFirst = 2;
constexpr std::uint16_t kLast = 3;
constexpr std::uint16_t kPrior = 4;
constexpr std::uint16_t kAbsolute = 5;
constexpr std::uint16_t kRelative = 6;

// Cursor position states.
constexpr std::uint8_t kBeforeFirst = 0;
constexpr std::uint8_t kOnRow = 1;
constexpr std::uint8_t kAfterLast = 2;

// The largest LOB value SQLGetData fetches whole and keeps for its parts.
constexpr std::uint64_t kLobCacheLimit = 15ull << 20;

// A received block, its layout checked against the result data's LL.
struct Block {
  std::uint32_t rows = 0;            // rows the block holds
  std::uint16_t columns = 0;         // columns of each row in the block
  bool variable = false;             // rows of variable length, through the offset table
  const unsigned char* rowData = nullptr;
  std::uint64_t rowBytes = 0;        // bytes from rowData to the end of the result data
  // Variable rows: one offset per value (row-major), from rowData + 8.
  const unsigned char* offsets = nullptr;
  // A catalog result rebuilt in place: each column's value lies at its own
  // record's data pointer + row x data stride (odbccat_rebuild.cpp).
  bool catalog = false;
};

struct FetchState {
  Block block;
  std::uint32_t position = 0;        // next unread row of the block
  std::uint32_t getDataRow = 0;      // the block row SQLGetData reads
  std::uint32_t totalRows = 0;       // rows taken since the open (forward-only)
  std::uint32_t rowsetSize = 0;      // of this fetch
  std::uint32_t rowsPlaced = 0;      // rows already in the rowset of this fetch
  std::uint16_t orientation = kNext;
  std::int32_t offset = 0;           // -1 when the caller's offset did not fit
  std::uint32_t endOfData = 0;       // 2: the end was reported
  bool shortBlock = false;
  bool oneRowMode = false;
  bool openBlock = false;            // the open delivered the first block, its first row not taken
  bool cursorClosed = false;         // forward-only cursor saw the end or return code 700/701
  bool firstRowset = false;
  bool getDataUsed = false;
  bool lobKept = false;
  bool crossed = false;              // this rowset went on into another block
  bool rowsOnRecord = false;         // a block's rows are on record (a row exists for SQLGetData)
  std::vector<SQLUSMALLINT> rowStatus;
  // SQLGetData: per column (index = column number) whether its value was
  // handed out completely since the row was taken.
  std::vector<std::uint8_t> getDataDone;
  // SQLGetData: per column what the last call worked out from the C type it
  // asked for and the column's host type alone. It holds only while that
  // key is the same; a key it does not match is worked out anew.
  struct GetDataPlan {
    bool valid = false;
    std::int16_t cTypeIn = 0;  // the key: the C type asked for,
    std::int16_t sqlType = 0;  // the host type
    std::uint16_t scale = 0;   // and the scale of the column
    std::int16_t cType = 0;    // the C type it stands for
    bool locator = false;
    int row = 0;               // the conversion's route
    int column = 0;
    std::uint32_t fixedLength = 0;  // of the C type (or unbounded)
  };
  std::vector<GetDataPlan> getDataPlans;
  // SQLGetData: the application side of the column being read, and a whole
  // LOB value kept for the following parts.
  std::unique_ptr<COLUMN_INFO> getDataColumn;
  std::vector<unsigned char> lobValue;
  std::uint32_t lobColumn = 0;
  // Rows of the rowset the host delivered last: a scrollable cursor stands
  // on the last of them (odbcfetch_scroll.cpp).
  std::uint32_t hostRowsetRows = 0;

  // Everything of the last cursor forgotten (the SQLGetData column kept).
  void reset();
};

}  // namespace odbcfetch
