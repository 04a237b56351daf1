// The steps every catalog rebuild shares: the new data format, the column
// records pointed into the reply rows or into the one side buffer, the
// catalog name column and delimited names.
#include <cstring>
#include <memory>
#include <new>

#include "base/util/byte_order.hpp"
#include "catalog/odbccat_internal.hpp"
#include "connection/odbcconn.hpp"
#include "datastream/odbcds_reply.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

using tqz::base::getU16BE;
using tqz::base::putU32BE;

namespace odbccat {

namespace {

// Turns a checked host reply into the result columns an application sees without copying the rows.
// begin() comes first: it checks the reply, builds the new data format and sizes the side buffer.
// The pointAt calls then aim each column record at a reply field or at side memory, and a reader
// finds a value at dataPtr plus row times rowStride. delimitNames and removeDelimiterColumns work
// on records already aimed. The last function does the delimiting alone, one fetched block at a
// time, for results that come from a SELECT.
constexpr std::size_t kFormatHeader = 22;
constexpr std::size_t kDescription = 64;
constexpr std::size_t kCatalogSlot = 20;
constexpr std::size_t kDelimitedCell = 130;

// Frees what the slot held, so any record still pointing into the old array must be aimed again.
// The slot is null while the new array is requested, so a failed allocation leaves no stale
// pointer behind. A request for zero bytes gets one byte, which leaves null to mean out of memory.
unsigned char* allocateSlot(ParameterPointers& pp, std::size_t slot, std::size_t bytes) {
  delete[] pp.arrays[slot];
  pp.arrays[slot] = nullptr;
  pp.arrays[slot] = new (std::nothrow) unsigned char[bytes == 0 ? 1 : bytes];
  return pp.arrays[slot];
}

}  // namespace

// A CCSID of 0 counts as not set, and the client code page stands in for it.
std::uint16_t Rebuild::clientCcsid() const {
  return static_cast<std::uint16_t>(s.clientCCSID != 0 ? s.clientCCSID : s.clientCodePage);
}

// Columns count from 1 here, while the fields of the reply count from 0.
COLUMN_INFO& Rebuild::record(unsigned int column) { return s.ird().records[column]; }

// keeps lists, in result order, the zero-based reply field whose description each column starts
// from; needs lists the fields whose place and size must be checked before they are read.
// fixedBytes and perRow must cover everything later taken from the side buffer, the catalog name
// slot included.
unsigned int Rebuild::begin(const std::vector<std::size_t>& keeps, const std::vector<FieldNeed>& needs,
                            std::size_t fixedBytes, std::size_t perRow) {
  ParameterPointers& pp = s.currentReply();
  columns = static_cast<unsigned int>(keeps.size());
  // Runs before the descriptor is touched, so a malformed reply leaves the column records as they
  // were.
  if (checkCatalogReply(pp, needs, reply) != 0) {
    return s.errList.fail(odbcmsg::kMalformedReply);
  }
  if (const unsigned int rc = s.ird().setCount(columns, s.errList); rc != 0) return rc;
  for (unsigned int c = 1; c <= columns; ++c) {
    record(c).clearForDescribe();
    record(c).trimFlags = 0;
  }
  if (reply.format == nullptr) return 0;

  if (reply.rows != 0) {
    // With 20 fixed bytes, 12 bytes a row and 10 rows this gives 140 bytes. Without rows nothing
    // is allocated, and later steps describe their columns without data.
    sideBytes = fixedBytes + perRow * reply.rows;
    side = allocateSlot(pp, kSideBufferSlot, sideBytes);
    if (side == nullptr) {
      return s.errList.fail(odbcmsg::kOutOfMemory);
    }
    std::memset(side, 0, sideBytes);
  }
  // For 18 columns: 22 + 64 * 18 = 1174 bytes.
  const std::size_t length = kFormatHeader + kDescription * columns;
  auto format = std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[length]);
  if (!format) {
    return s.errList.fail(odbcmsg::kOutOfMemory);
  }
  std::memcpy(format.get(), reply.format, kFormatHeader);
  putU32BE(format.get(), static_cast<std::uint32_t>(length));
  putU32BE(format.get() + 10, columns);
  // The side bytes are spread over the rows, rounded down: a host record of 300 bytes with 140
  // side bytes and 10 rows becomes 314. The test for zero rows keeps the division defined.
  // reply.recordLength stays the host's own value, because it is still the stride through the
  // reply rows.
  recordLength = reply.recordLength + static_cast<std::uint32_t>(reply.rows == 0 ? 0 : sideBytes / reply.rows);
  putU32BE(format.get() + 18, recordLength);
  for (unsigned int c = 0; c < columns; ++c)
    std::memcpy(format.get() + kFormatHeader + kDescription * c, reply.fields[keeps[c]].description, kDescription);
  // The descriptions copied above are read through pointers into the old format, so it can be
  // released only now, and only if the reply owns it separately.
  if (pp.dataFormatOwned) delete[] const_cast<unsigned char*>(pp.dataFormat);
  pp.dataFormat = format.release();
  pp.dataFormatOwned = true;
  reply.format = pp.dataFormat;

  s.ird().initColInfoFromColFmt(columns, pp.dataFormat, length - kFormatHeader);
  for (unsigned int c = 1; c <= columns; ++c) {
    COLUMN_INFO& r = record(c);
    // The low bit of a host SQL type marks a nullable column. It is cleared so that later
    // comparisons with the even type values hold.
    r.sqlType = static_cast<std::int16_t>(r.sqlType & ~1);
    // dataPtr will point straight at the column's first value, so no offset inside the row may be
    // added to it.
    r.rowOffset = 0;
  }
  return 0;
}

// extra skips bytes at the start of the field. A hostType of 0 keeps the field's own type and
// derives the length from its width, ignoring the length argument; any other type uses that
// argument. ownIndicators replaces the host's indicators with a packed array of two bytes a row.
void Rebuild::pointAtField(unsigned int column, std::size_t field, std::uint32_t extra, std::int16_t hostType,
                           std::uint32_t length, bool trim, const unsigned char* ownIndicators) {
  COLUMN_INFO& r = record(column);
  const ReplyField& f = reply.fields[field];
  // A reply without rows may come without row data: the column is only described.
  r.dataPtr = reply.rows == 0 ? nullptr : const_cast<unsigned char*>(reply.rowData) + f.offset + extra;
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
    // The width of a varying field counts its 2-byte length prefix: a width of 130 leaves 128
    // bytes of text.
    r.length = f.varying() ? f.width - 2 : f.width;
  } else {
    r.length = length;
  }
  r.ccsid = f.ccsid;
  if (trim) r.trimFlags |= 0x01;
}

// A stride of 0 makes all rows share the one value at data. Null indicators mean the column has
// none, and their stride is then 0 as well. trimFlags keeps what it had.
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

// Hands out consecutive pieces of the side buffer and moves at past them. Nothing is compared with
// sideBytes here, so the pieces must add up to no more than begin() was told. A caller that also
// uses the catalog name column has to start at behind its 20 bytes.
unsigned char* Rebuild::take(std::size_t& at, std::size_t bytes) {
  // Without rows there is no side buffer: nothing is taken from it.
  if (side == nullptr) return nullptr;
  unsigned char* p = side + at;
  at += bytes;
  return p;
}

// 0xFFFF is -1 as a 2-byte indicator, which means null. The array makes a column null in every
// row; 3 rows take 6 bytes.
unsigned char* Rebuild::nullIndicators(std::size_t& at) {
  unsigned char* p = take(at, 2 * std::size_t{reply.rows});
  if (p != nullptr) std::memset(p, 0xFF, 2 * std::size_t{reply.rows});
  return p;
}

// Writes the database name once into the first 20 bytes of the side buffer, as a 2-byte length and
// up to 18 bytes of client text, and lets all rows share it. fixedBytes must therefore have
// reserved these bytes.
void Rebuild::fillInCatalogColData(unsigned int column) {
  unsigned char* slot = side;
  if (slot == nullptr) {  // no rows: the column is described, without a value
    pointAtSide(column, nullptr, 0, kHostVarchar, 18, clientCcsid());
    return;
  }
  std::memset(slot, ' ', kCatalogSlot);
  const std::wstring& rdb = s.connection->databaseName;
  std::size_t length = kCatalogSlot - 2;
  // An empty or unconvertible name becomes a value of length 0, not an error. The cap on the next
  // line keeps the stored length inside the 18 bytes of the cell.
  if (rdb.empty() || s.w2a(rdb.data(), slot + 2, rdb.size() * sizeof(wchar_t), length) != 0) length = 0;
  if (length > kCatalogSlot - 2) length = kCatalogSlot - 2;
  writeI16(slot, static_cast<std::int32_t>(length));
  pointAtSide(column, slot, 0, kHostVarchar, 18, clientCcsid());
}

// Copies the names into cells of their own, since two added quotes may not fit in the host's
// field. All columns must go in one call: a second call frees the slot that the first call's
// records point into.
unsigned int Rebuild::delimitNames(const std::vector<unsigned int>& columnsToCopy) {
  std::vector<std::size_t> widths;
  std::size_t perRow = 0;
  for (unsigned int c : columnsToCopy) {
    const bool varying = record(c).sqlType == kHostVarchar;
    // A varying cell holds a length prefix besides the 130 bytes. One varying and one fixed column
    // over 10 rows need (132 + 130) * 10 = 2620 bytes.
    widths.push_back(varying ? kDelimitedCell + 2 : kDelimitedCell);
    perRow += widths.back();
  }
  ParameterPointers& pp = s.currentReply();
  const std::size_t total = perRow * reply.rows;
  unsigned char* buffer = allocateSlot(pp, kDelimitedSlot, total);
  if (buffer == nullptr) {
    return s.errList.fail(odbcmsg::kOutOfMemory);
  }
  // 0x40 is the host blank: fixed-length cells have no length prefix, so the bytes behind the name
  // must read as padding.
  std::memset(buffer, 0x40, total);
  unsigned char* area = buffer;
  for (std::size_t k = 0; k < columnsToCopy.size(); ++k) {
    COLUMN_INFO& r = record(columnsToCopy[k]);
    const bool varying = r.sqlType == kHostVarchar;
    const std::size_t cell = widths[k];
    const auto* from = static_cast<const unsigned char*>(r.dataPtr);
    for (std::uint32_t row = 0; row < reply.rows; ++row) {
      // The source may be a reply row or side memory; the record's own stride covers both. The
      // 64-bit product keeps a large reply from wrapping.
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
    // Changed only after all rows are copied, because the loop reads through the old pointer,
    // stride and length. The cells lie column by column, so area then moves past all rows of this
    // one.
    r.dataPtr = area;
    r.rowStride = static_cast<std::uint32_t>(cell);
    r.length = static_cast<std::uint32_t>(kDelimitedCell);
    area += cell * reply.rows;
  }
  return 0;
}

// Works in place, on the reply rows themselves if the record points there. Fixed-length values
// keep their width and get blanks at the end; varying values get a shorter length.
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
      // Without a quote at both ends the value stays as it was, and so does its stored length,
      // trailing blanks included.
      if (n < 2 || value[2] != 0x7F || value[2 + n - 1] != 0x7F) continue;
      // The ranges overlap, so memmove is needed. A quoted name of 5 bytes keeps the 3 between the
      // quotes.
      std::memmove(value + 2, value + 3, n - 2);
      writeI16(value, static_cast<std::int32_t>(n - 2));
    }
  }
}

}  // namespace odbccat

namespace {

constexpr std::int16_t kHostVargraphic = 464;
constexpr std::int16_t kHostGraphic = 468;

// How a name column's text is laid out: single-byte host text, where 0x7F
// is the double quote, or UTF-16 graphic text, where a catalog view may
// carry names in Unicode. Anything else is left as the host sent it.
enum class NameText { kNone, kSingle, kWide };

// Expects the type with its low bit cleared: 465 would match nothing and give kNone. Character
// columns in UTF-8, UTF-16 or UCS-2, or tagged 65535 for no conversion, are left alone, since 0x7F
// and 0x40 are not the quote and the blank there.
NameText nameText(std::int16_t type, std::uint16_t ccsid) {
  if (type == odbccat::kHostVarchar || type == odbccat::kHostChar) {
    return ccsid == 1208 || ccsid == 1200 || ccsid == 13488 || ccsid == 65535 ? NameText::kNone : NameText::kSingle;
  }
  if (type == kHostVargraphic || type == kHostGraphic) {
    return ccsid == 1200 || ccsid == 13488 ? NameText::kWide : NameText::kNone;
  }
  return NameText::kNone;
}

// The UTF-16 form of delimitName: units of two bytes, big-endian, the same
// ordinary characters (A-Z, 0-9, $, _, #, @) and U+0022 as the quote.
std::size_t delimitWideName(const unsigned char* name, std::size_t units, unsigned char* cell, std::size_t width) {
  // Lengths, width and the return value count 2-byte units, so cell must have room for 2 * width
  // bytes.
  auto unit = [&](std::size_t k) { return getU16BE(name + 2 * k); };
  while (units > 0 && unit(units - 1) == 0x20) --units;
  if (units == 0) return 0;
  bool plain = true;
  for (std::size_t k = 0; k < units && plain; ++k) {
    const std::uint16_t c = unit(k);
    plain = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '_' || c == '#' || c == '@';
  }
  const bool delimited = units >= 2 && unit(0) == 0x22 && unit(units - 1) == 0x22;
  // The three characters A b become 5 units: a quote in bytes 0 and 1, the name in 2 to 7, a quote
  // in 8 and 9. Small letters are not plain, so they bring quotes too. A name of 129 units would
  // need 131 and is copied without quotes when width is 130.
  if (!delimited && !plain && units + 2 <= width) {
    cell[0] = 0;
    cell[1] = 0x22;
    std::memcpy(cell + 2, name, 2 * units);
    cell[2 * units + 2] = 0;
    cell[2 * units + 3] = 0x22;
    return units + 2;
  }
  const std::size_t n = units < width ? units : width;
  std::memcpy(cell, name, 2 * n);
  return n;
}

}  // namespace

// Delimits columns 2 and 3 of the current block. dataPtr and rowStride must have been set for this
// block beforehand: only type and length are restored here, and the previous block's cells are
// freed.
unsigned int odbccat::updateCatalogResultDataForSelectCasesForDelimiters(STATEMENT_INFO& s) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbccat.updateCatalogResultDataForSelectCasesForDelimiters");
  odbcfetch::Block& b = s.fetch.block;
  DESCRIPTOR_INFO& d = s.ird();
  // Such a block is left as it is and 0 is returned.
  if (b.variable || b.rowData == nullptr || d.records.count < 3) return rc;
  constexpr unsigned int kColumns[2] = {2, 3};
  // The records are overwritten below with the type and length of the new cells. The host's values
  // are kept from the first block, or the next one would be read with the wrong layout.
  if (!s.delimitedNames.saved) {
    for (std::size_t k = 0; k < 2; ++k) {
      s.delimitedNames.type[k] = static_cast<std::int16_t>(d.records[kColumns[k]].sqlType & ~1);
      s.delimitedNames.length[k] = d.records[kColumns[k]].length;
    }
    s.delimitedNames.saved = true;
  }
  // A cell: the 2-byte length and a name of up to 130 characters with its
  // quotes, two bytes a character in UTF-16.
  std::size_t cells[2] = {};
  for (std::size_t k = 0; k < 2; ++k) {
    const NameText t = nameText(s.delimitedNames.type[k], d.records[kColumns[k]].ccsid);
    // 262 bytes for UTF-16, 132 for single-byte text and 0 for a column that is not copied. One of
    // each of the first two over 10 rows takes 3940 bytes.
    cells[k] = t == NameText::kWide ? 2 + 2 * kDelimitedCell : t == NameText::kSingle ? 2 + kDelimitedCell : 0;
  }
  const std::uint32_t rows = b.rows;
  const std::size_t total = (cells[0] + cells[1]) * std::size_t{rows};
  unsigned char* buffer = allocateSlot(s.currentReply(), kDelimitedSlot, total);
  if (buffer == nullptr) {
    return rc = s.errList.fail(odbcmsg::kOutOfMemory);
  }
  std::memset(buffer, 0x40, total);
  unsigned char* area = buffer;
  for (std::size_t k = 0; k < 2; ++k) {
    COLUMN_INFO& r = d.records[kColumns[k]];
    const std::int16_t type = s.delimitedNames.type[k];
    const std::uint32_t width = s.delimitedNames.length[k];  // bytes
    r.sqlType = type;
    r.length = width;
    const NameText text = nameText(type, r.ccsid);
    if (text == NameText::kNone) continue;
    const bool wide = text == NameText::kWide;
    const bool varying = type == kHostVarchar || type == kHostVargraphic;
    // The described field must lie inside the row the block was checked with.
    const std::uint64_t field = std::uint64_t{width} + (varying ? 2 : 0);
    // With a stride of 200, a varying field of 130 bytes at offset 100 ends at 232 and is refused.
    // An odd width cannot hold whole UTF-16 units.
    if (r.rowStride == 0 || std::uint64_t{r.rowOffset} + field > r.rowStride || (wide && width % 2 != 0)) {
      return rc = s.errList.fail(odbcmsg::kMalformedReply);
    }
    const std::size_t cell = cells[k];
    const auto* from = static_cast<const unsigned char*>(r.dataPtr);
    for (std::uint32_t row = 0; row < rows; ++row) {
      const unsigned char* value = from + std::uint64_t{row} * r.rowStride;
      // Characters: bytes for single-byte text, 2-byte units for graphic.
      const std::size_t most = wide ? width / 2 : width;
      // A fixed-length value is taken at full width, and the delimiting functions drop its
      // trailing blanks.
      std::size_t n = most;
      if (varying) {
        n = getU16BE(value);
        value += 2;
        // The length comes straight from the row and would otherwise lead the copy past the field.
        if (n > most) {
          return rc = s.errList.fail(odbcmsg::kMalformedReply);
        }
      }
      unsigned char* to = area + cell * row;
      const std::size_t written = wide ? delimitWideName(value, n, to + 2, kDelimitedCell)
                                       : delimitName(value, n, to + 2, kDelimitedCell);
      writeI16(to, static_cast<std::int32_t>(written));
    }
    r.dataPtr = area;
    r.rowStride = static_cast<std::uint32_t>(cell);
    // Every cell now starts with a length, so fixed-length columns become varying ones. The
    // record's length is in bytes: 130, or 260 for UTF-16.
    r.sqlType = wide ? kHostVargraphic : kHostVarchar;
    r.length = static_cast<std::uint32_t>(cell - 2);
    area += cell * rows;
  }
  // Each column's values now lie at its own record's pointer and stride.
  b.catalog = true;
  return rc;
}
