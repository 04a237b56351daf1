// The steps every catalog rebuild shares: the new data format, the column
// records pointed into the reply rows or into the one side buffer, the
// catalog name column and delimited names.
#include <cstring>
#include <memory>
#include <new>

#include "base/util/byte_order.hpp"
#include "odbccat_internal.hpp"
#include "odbcconn.hpp"
#include "odbcds_reply.hpp"
#include "odbcmsgids.hpp"
#include "odbcstmt.hpp"

using tqz::base::getU16BE;
using tqz::base::putU32BE;

namespace odbccat {

namespace {

// A data format is this header followed by one description for each column: two columns take 22 +
// 2 * 64 = 150 bytes.
constexpr std::size_t kFormatHeader = 22;
constexpr std::size_t kDescription = 64;
// Two length bytes and 18 bytes of text.
constexpr std::size_t kCatalogSlot = 20;
// Room for a name of 128 bytes and its two delimiters.
constexpr std::size_t kDelimitedCell = 130;

// The former array is freed first, so pointers into it go stale. The slot is nulled before the new
// request, so a failure leaves no dangling pointer, and a request for 0 bytes takes 1 so that null
// can only mean out of memory.
unsigned char* allocateSlot(ParameterPointers& pp, std::size_t slot, std::size_t bytes) {
  delete[] pp.arrays[slot];
  pp.arrays[slot] = nullptr;
  pp.arrays[slot] = new (std::nothrow) unsigned char[bytes == 0 ? 1 : bytes];
  return pp.arrays[slot];
}

}  // namespace

std::uint16_t Rebuild::clientCcsid() const {
  return static_cast<std::uint16_t>(s.clientCCSID != 0 ? s.clientCCSID : s.clientCodePage);
}

// Columns count from 1 here, while keeps counts from 0: record 1 describes keeps[0].
COLUMN_INFO& Rebuild::record(unsigned int column) { return s.ird().records[column]; }

// Must run before the other steps, which rely on the checked reply, the cleared records and the
// side buffer set here. keeps lists the reply fields to describe, in the order of the new columns.
unsigned int Rebuild::begin(const std::vector<std::size_t>& keeps, const std::vector<FieldNeed>& needs,
                            std::size_t fixedBytes, std::size_t perRow) {
  ParameterPointers& pp = s.currentReply();
  columns = static_cast<unsigned int>(keeps.size());
  if (checkCatalogReply(pp, needs, reply) != 0) {
    s.errList.vstoreError(odbcmsg::kMalformedReply);
    return odbcmsg::kMalformedReply;
  }
  if (const unsigned int rc = s.ird().setCount(columns, s.errList); rc != 0) return rc;
  for (unsigned int c = 1; c <= columns; ++c) {
    record(c).clearForDescribe();
    record(c).trimFlags = 0;
  }
  // Without a data format the records stay cleared and no side buffer is made.
  if (reply.format == nullptr) return 0;

  if (reply.rows != 0) {
    // One block serves all columns: 20 fixed bytes and 6 per row make 80 bytes for 10 rows.
    sideBytes = fixedBytes + perRow * reply.rows;
    side = allocateSlot(pp, kSideBufferSlot, sideBytes);
    if (side == nullptr) {
      s.errList.vstoreError(odbcmsg::kOutOfMemory);
      return odbcmsg::kOutOfMemory;
    }
    std::memset(side, 0, sideBytes);
  }
  const std::size_t length = kFormatHeader + kDescription * columns;
  auto format = std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[length]);
  if (!format) {
    s.errList.vstoreError(odbcmsg::kOutOfMemory);
    return odbcmsg::kOutOfMemory;
  }
  std::memcpy(format.get(), reply.format, kFormatHeader);
  // Of the copied header only the total length, the column count and the record length are
  // replaced.
  putU32BE(format.get(), static_cast<std::uint32_t>(length));
  putU32BE(format.get() + 10, columns);
  // Each row is charged its share of the side buffer: 80 bytes over 10 rows add 8. The test for no
  // rows prevents a division by zero.
  recordLength = reply.recordLength + static_cast<std::uint32_t>(reply.rows == 0 ? 0 : sideBytes / reply.rows);
  putU32BE(format.get() + 18, recordLength);
  for (unsigned int c = 0; c < columns; ++c)
    std::memcpy(format.get() + kFormatHeader + kDescription * c, reply.fields[keeps[c]].description, kDescription);
  // The old format is freed only now, after the header and descriptions have been copied, as they
  // may lie in it. The reply then owns the new array, and reply.format is moved to it so that it
  // does not point at freed memory.
  if (pp.dataFormatOwned) delete[] const_cast<unsigned char*>(pp.dataFormat);
  pp.dataFormat = format.release();
  pp.dataFormatOwned = true;
  reply.format = pp.dataFormat;

  s.ird().initColInfoFromColFmt(columns, pp.dataFormat, length - kFormatHeader);
  for (unsigned int c = 1; c <= columns; ++c) {
    COLUMN_INFO& r = record(c);
    // Bit 0 only marks a nullable column. Clearing it lets later steps compare the type directly
    // with kHostVarchar.
    r.sqlType = static_cast<std::int16_t>(r.sqlType & ~1);
    r.rowOffset = 0;
  }
  return 0;
}

// Leaves the value in the reply row, extra bytes into its field. With hostType 0 the type and
// length come from the field and the length argument is ignored; otherwise the caller's are used.
void Rebuild::pointAtField(unsigned int column, std::size_t field, std::uint32_t extra, std::int16_t hostType,
                           std::uint32_t length, bool trim, const unsigned char* ownIndicators) {
  COLUMN_INFO& r = record(column);
  const ReplyField& f = reply.fields[field];
  // A reply without rows may come without row data: the column is only described.
  r.dataPtr = reply.rows == 0 ? nullptr : const_cast<unsigned char*>(reply.rowData) + f.offset + extra;
  // The stride is the reply's own record length, not the enlarged recordLength, because the rows
  // themselves were not widened.
  r.rowStride = reply.recordLength;
  if (ownIndicators != nullptr) {
    r.replyIndicator = ownIndicators;
    r.indicatorStride = 2;
  } else {
    r.replyIndicator = reply.indicator(field);
    r.indicatorStride = reply.indicatorStride();
  }
  r.sqlType = hostType != 0 ? hostType : static_cast<std::int16_t>(f.type);
  if (hostType == 0) {
    // The two length bytes of a varying field do not count: a width of 130 gives a length of 128.
    r.length = f.varying() ? f.width - 2 : f.width;
  } else {
    r.length = length;
  }
  r.ccsid = f.ccsid;
  if (trim) r.trimFlags |= 0x01;
}

// A stride of 0 makes every row read the same bytes, which suits a value that is constant for the
// whole result.
void Rebuild::pointAtSide(unsigned int column, unsigned char* data, std::uint32_t stride, std::int16_t hostType,
                          std::uint32_t length, std::uint16_t ccsid, const unsigned char* indicators) {
  COLUMN_INFO& r = record(column);
  r.dataPtr = data;
  r.rowStride = stride;
  r.replyIndicator = indicators;
  r.indicatorStride = indicators != nullptr ? 2 : 0;
  r.sqlType = hostType;
  r.length = length;
  r.ccsid = ccsid;
}

// Hands out the side buffer piece by piece, with at as the caller's running position. Nothing is
// checked against sideBytes, so the pieces must add up to no more than the sizes given to begin.
unsigned char* Rebuild::take(std::size_t& at, std::size_t bytes) {
  // Without rows there is no side buffer: nothing is taken from it.
  if (side == nullptr) return nullptr;
  unsigned char* p = side + at;
  at += bytes;
  return p;
}

// Gives each row a two-byte indicator of -1, the SQL mark for a null value.
unsigned char* Rebuild::nullIndicators(std::size_t& at) {
  unsigned char* p = take(at, 2 * std::size_t{reply.rows});
  if (p != nullptr) std::memset(p, 0xFF, 2 * std::size_t{reply.rows});
  return p;
}

// Writes the first 20 bytes of the side buffer, so these must be part of the fixed bytes given to
// begin and other pieces must start behind them. All rows share this one value.
void Rebuild::fillInCatalogColData(unsigned int column) {
  unsigned char* slot = side;
  if (slot == nullptr) {  // no rows: the column is described, without a value
    pointAtSide(column, nullptr, 0, kHostVarchar, 18, clientCcsid());
    return;
  }
  std::memset(slot, ' ', kCatalogSlot);
  const std::wstring& rdb = s.connection->databaseName;
  // Passes the room in and brings the converted length back. A missing name or a failed conversion
  // gives an empty value rather than an error, and a longer length is held to 18.
  std::size_t length = kCatalogSlot - 2;
  if (rdb.empty() || s.w2a(rdb.data(), slot + 2, rdb.size() * sizeof(wchar_t), length) != 0) length = 0;
  if (length > kCatalogSlot - 2) length = kCatalogSlot - 2;
  writeI16(slot, static_cast<std::int32_t>(length));
  pointAtSide(column, slot, 0, kHostVarchar, 18, clientCcsid());
}

// Copies the columns, already pointed at their data, into a buffer of their own where the
// delimiters have room. Each call frees the buffer of the one before, so all columns belong in one
// call.
unsigned int Rebuild::delimitNames(const std::vector<unsigned int>& columnsToCopy) {
  std::vector<std::size_t> widths;
  std::size_t perRow = 0;
  for (unsigned int c : columnsToCopy) {
    const bool varying = record(c).sqlType == kHostVarchar;
    widths.push_back(varying ? kDelimitedCell + 2 : kDelimitedCell);
    perRow += widths.back();
  }
  ParameterPointers& pp = s.currentReply();
  const std::size_t total = perRow * reply.rows;
  unsigned char* buffer = allocateSlot(pp, kDelimitedSlot, total);
  if (buffer == nullptr) {
    s.errList.vstoreError(odbcmsg::kOutOfMemory);
    return odbcmsg::kOutOfMemory;
  }
  // delimitName writes only the name itself, so the host blanks behind it come from here.
  std::memset(buffer, 0x40, total);
  // The buffer is laid out column after column. With 10 rows, a VARCHAR column fills 132 * 10 =
  // 1320 bytes and the next one starts at 1320.
  unsigned char* area = buffer;
  for (std::size_t k = 0; k < columnsToCopy.size(); ++k) {
    COLUMN_INFO& r = record(columnsToCopy[k]);
    const bool varying = r.sqlType == kHostVarchar;
    const std::size_t cell = widths[k];
    const auto* from = static_cast<const unsigned char*>(r.dataPtr);
    for (std::uint32_t row = 0; row < reply.rows; ++row) {
      const unsigned char* value = from + std::uint64_t{row} * r.rowStride;
      unsigned char* to = area + cell * row;
      if (varying) {
        // The checked reply keeps every length inside its field.
        const std::size_t n = getU16BE(value);
        const std::size_t written = delimitName(value + 2, n, to + 2, kDelimitedCell);
        writeI16(to, static_cast<std::int32_t>(written));
      } else {
        delimitName(value, r.length, to, kDelimitedCell);
      }
    }
    // The record changes only after its row loop, which still reads the old stride and length. The
    // new length leaves out the two length bytes of a VARCHAR cell.
    r.dataPtr = area;
    r.rowStride = static_cast<std::uint32_t>(cell);
    r.length = static_cast<std::uint32_t>(kDelimitedCell);
    area += cell * reply.rows;
  }
  return 0;
}

// Strips the delimiters where the values lie, without a new buffer. Fixed cells are refilled with
// blanks, while VARCHAR values get a shorter length.
void Rebuild::removeDelimiterColumns(const std::vector<unsigned int>& columnsToStrip) {
  for (unsigned int c : columnsToStrip) {
    COLUMN_INFO& r = record(c);
    auto* from = static_cast<unsigned char*>(r.dataPtr);
    for (std::uint32_t row = 0; row < reply.rows; ++row) {
      unsigned char* value = from + std::uint64_t{row} * r.rowStride;
      if (r.sqlType != kHostVarchar) {
        removeDelimiters(value, r.length);
        continue;
      }
      // The checked reply keeps every length inside its field.
      std::size_t n = getU16BE(value);
      while (n > 0 && value[2 + n - 1] == 0x40) --n;
      // Trailing blanks were left out of n only for this test: length 5 with 7F C1 C2 7F 40 gives
      // n = 4 and ends as C1 C2 with length 2. A value without both delimiters keeps its length.
      if (n < 2 || value[2] != 0x7F || value[2 + n - 1] != 0x7F) continue;
      std::memmove(value + 2, value + 3, n - 2);
      writeI16(value, static_cast<std::int32_t>(n - 2));
    }
  }
}

}  // namespace odbccat
