// SQLColumns: the host's columns request and the rebuild of its reply into
// the 18 columns ODBC defines, types mapped through the type table.
#include <cstring>

#include "base/util/byte_order.hpp"
#include "catalog/odbccat_internal.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

using tqz::base::getU16BE;

namespace odbccat {

// The place of a field in the reply: the fields the bitmap chose before it
// (bit 0 is the first byte's top bit).
std::size_t fieldIndex(std::uint32_t bitmap, unsigned int bit) {
  std::size_t n = 0;
  // Bits at or after the asked one are not looked at, so the result is a usable place only for a
  // field the bitmap did choose.
  for (unsigned int b = 0; b < bit; ++b)
    if (bitmap & (0x80000000u >> b)) ++n;
  return n;
}

// Unlike initDescAndFetchForNoData, this does not call checkStateAndReset. The record count is set
// first because that step can fail, and the descriptions need the records.
unsigned int emptyCatalogResult(STATEMENT_INFO& s, std::uint16_t kind, const CONST_COL_INFO* list,
                                unsigned int count) {
  if (const unsigned int rc = s.ird().setCount(count, s.errList); rc != 0) return rc;
  s.ird().setConstColInfo(list);
  s.ird().setColInfoForNoData();
  return prepareCatalogFetch(s, kind, 0, 0);
}

}  // namespace odbccat

namespace {

constexpr std::uint32_t kBitmapRemarks = 0xEBF40000u;    // long comment (bit 1)
constexpr std::uint32_t kBitmapTextDesc = 0xAFF40000u;   // text description (bit 5)
// These are bits 14 and 15, behind all the others in either bitmap, so adding them moves no other
// field.
constexpr std::uint32_t kAlwaysBits = 0x00030000u;       // ordinal position, default value
constexpr unsigned char kEbcdicY = 0xE8;
constexpr unsigned char kEbcdicN = 0xD5;

// Types whose length counts characters or bytes: plain, binary and wide text. The row loop derives
// their octet length from the length and the type table's bytesPerChar.
bool characterLike(std::int16_t t) {
  switch (t) {
    case 1: case 12: case -1: case -2: case -3: case -4: case -370: case -8: case -9: case -10: return true;
    default: return false;
  }
}

}  // namespace

unsigned int odbccat::columns(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& table,
                              const szbufSQLCat& column) {
  using namespace odbccat;
  unsigned int rc = 0;
  // The trace is given the address of rc, so every return below stores into rc first.
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbccol.columns");
  // These arguments are answered with an empty 18-column result, without a request to the host.
  if (table.empty() || column.empty() || table.isLonePercentWithoutPattern() ||
      column.isLonePercentWithoutPattern()) {
    return rc = emptyCatalogResult(s, kKindColumns, kColumnsColumns, 18);
  }
  // odbcColumnsExtended repeats this choice to find the fields. If the two differed, table and
  // column names would be read from the wrong places.
  const std::uint32_t bitmap = s.settings().opt.REMARKS == 1 ? kBitmapRemarks : kBitmapTextDesc;
  if ((rc = columnDescROI(s, schema, table, 0xF0, column, bitmap, 0x0002)) != 0) return rc;
  return rc = odbcColumnsExtended(s);
}

// Result columns either point into the reply, whose numbers are corrected in place, or into side
// buffer arrays filled row by row. Since the reply is overwritten, the rebuild can run only once
// per reply.
unsigned int odbccat::odbcColumnsExtended(STATEMENT_INFO& s) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbccol.odbcColumnsExtended");
  const CONNECT_INFO::Options& o = s.settings().opt;
  const std::uint32_t bitmap = (o.REMARKS == 1 ? kBitmapRemarks : kBitmapTextDesc) | kAlwaysBits;
  // The remarks choice shifts the places. With kBitmapRemarks, bits 0, 1 and 2 precede bit 4, so
  // the column name is field 3; with kBitmapTextDesc bit 1 is absent and it is field 2. The type
  // name is field 4 in both.
  const std::size_t fSchema = fieldIndex(bitmap, 0), fTable = fieldIndex(bitmap, 2),
                    fColumn = fieldIndex(bitmap, 4), fRemarks = fieldIndex(bitmap, o.REMARKS == 1 ? 1 : 5),
                    fTypeName = fieldIndex(bitmap, 6), fLength = fieldIndex(bitmap, 7),
                    fNullable = fieldIndex(bitmap, 8), fRadix = fieldIndex(bitmap, 9),
                    fPrecision = fieldIndex(bitmap, 10), fScale = fieldIndex(bitmap, 11),
                    fCcsid = fieldIndex(bitmap, 13), fOrdinal = fieldIndex(bitmap, 14),
                    fDefault = fieldIndex(bitmap, 15);
  // The 4 given for the numeric fields is what the row loop's four-byte reads and writes rely on;
  // the loop checks no widths itself.
  const std::vector<FieldNeed> needs = {
      {fSchema, 1, true},  {fTable, 1, true},  {fColumn, 1, true},    {fRemarks, 1, true},
      {fTypeName, 1, true}, {fLength, 4, false}, {fNullable, 1, false}, {fRadix, 4, false},
      {fPrecision, 4, false}, {fScale, 4, false}, {fCcsid, 4, false}, {fOrdinal, 4, false},
      {fDefault, 1, true}};
  // One entry per result column, in order. Computed columns have no field of their own and borrow
  // one as a placeholder, such as fSchema for columns 1 and 6; pointAtSide redirects them later.
  const std::vector<std::size_t> keeps = {fSchema, fSchema, fTable, fColumn, fTypeName, fSchema,
                                          fPrecision, fLength, fScale, fRadix, fScale, fRemarks,
                                          fDefault, fScale, fScale, fScale, fOrdinal, fNullable};
  // One row's share of the side buffer: 26 bytes of indicators and small values, which leaves 98
  // for the type name cell. Any array added below must be counted here too.
  constexpr std::size_t kPerRow = 124;
  Rebuild b(s);
  if ((rc = b.begin(keeps, needs, 20, kPerRow)) != 0) return rc;
  if (b.reply.format == nullptr) return rc = emptyCatalogResult(s, kKindColumns, kColumnsColumns, 18);
  // A varying value starts with a two-byte length, but the type name is compared from the field's
  // first byte.
  if (b.reply.fields[fTypeName].varying()) {
    return rc = s.errList.fail(odbcmsg::kMalformedReply);
  }
  const std::uint32_t rows = b.reply.rows;
  // The first 20 bytes belong to the catalog name that fillInCatalogColData uses.
  std::size_t at = 20;
  // Indicators start as NULL and the loop clears them only where a value applies, so a character
  // column keeps NULL decimal digits and radix.
  unsigned char* ddInd = b.nullIndicators(at);
  unsigned char* radixInd = b.nullIndicators(at);
  unsigned char* defInd = b.nullIndicators(at);
  unsigned char* nullable = b.take(at, 2 * std::size_t{rows});
  unsigned char* isNullable = b.take(at, 4 * std::size_t{rows});
  unsigned char* dataType = b.take(at, 2 * std::size_t{rows});
  unsigned char* typeName = b.take(at, kTypeNameCell * rows);
  unsigned char* sqlDataType = b.take(at, 2 * std::size_t{rows});
  unsigned char* subInd = b.nullIndicators(at);
  unsigned char* sub = b.take(at, 2 * std::size_t{rows});
  unsigned char* octetInd = b.nullIndicators(at);
  unsigned char* octet = b.take(at, 4 * std::size_t{rows});

  const std::uint16_t client = b.clientCcsid();
  b.fillInCatalogColData(1);
  b.pointAtField(2, fSchema, 0, 0, 0, true);
  b.pointAtField(3, fTable, 0, 0, 0, true);
  b.pointAtField(4, fColumn, 0, 0, 0, true);
  b.pointAtSide(5, dataType, 2, kHostSmallint, 2, 0);
  b.pointAtSide(6, typeName, kTypeNameCell, kHostWideText, kTypeNameCell - 2, 1234);
  b.pointAtField(7, fPrecision, 0, kHostInteger, 4, false);
  b.pointAtField(8, fLength, 0, kHostInteger, 4, false);
  // The host sends four big-endian bytes and the column shows a smallint, so it points at the low
  // half: a scale of 5 is 00 00 00 05, read from offset 2. setDigits and setRadix write at the
  // same offset.
  b.pointAtField(9, fScale, 2, kHostSmallint, 2, false, ddInd);
  b.pointAtField(10, fRadix, 2, kHostSmallint, 2, false, radixInd);
  b.pointAtSide(11, nullable, 2, kHostSmallint, 2, 0);
  b.pointAtField(12, fRemarks, 0, 0, 0, true);
  b.pointAtField(13, fDefault, 0, 0, 0, false, defInd);
  b.pointAtSide(14, sqlDataType, 2, kHostSmallint, 2, 0);
  b.pointAtSide(15, sub, 2, kHostSmallint, 2, 0, subInd);
  b.pointAtSide(16, octet, 4, kHostInteger, 4, 0, octetInd);
  b.pointAtField(17, fOrdinal, 0, kHostInteger, 4, false);
  b.pointAtSide(18, isNullable, 4, kHostChar, 4, client);
  b.record(18).trimFlags |= 0x01;

  const bool odbc2 = s.errList.odbcVersion3 == 0;
  const ReplyField& typeField = b.reply.fields[fTypeName];
  const std::size_t compare = typeField.width < 13 ? typeField.width : 13;
  for (std::uint32_t r = 0; r < rows; ++r) {
    auto* precisionAt = const_cast<unsigned char*>(b.reply.value(fPrecision, r));
    auto* lengthAt = const_cast<unsigned char*>(b.reply.value(fLength, r));
    auto* scaleAt = const_cast<unsigned char*>(b.reply.value(fScale, r));
    auto* radixAt = const_cast<unsigned char*>(b.reply.value(fRadix, r));
    const std::uint16_t ccsid = getU16BE(b.reply.value(fCcsid, r) + 2);
    // The host's numbers are copied out before anything is written, because the cases below
    // overwrite the same bytes and still need the originals.
    const std::int32_t precision = readI32(precisionAt);
    const std::int32_t length = readI32(lengthAt);
    const std::int32_t scale = readI32(scaleAt);
    unsigned char* nameCell = typeName + kTypeNameCell * r;
    const std::size_t row = calculateIndexAndFillInTypeName(b.reply.value(fTypeName, r), compare, ccsid, nameCell,
                                                            precision, o.TRANSLATE, o.REPORTTYPES);
    const TypeRow& t = aTypeTable[row];
    const ReplyField& def = b.reply.fields[fDefault];
    // A varying default of length zero counts as no default and stays NULL.
    const bool hasDefault = def.varying() ? getU16BE(b.reply.value(fDefault, r)) != 0 : def.width != 0;
    if (hasDefault) writeI16(defInd + 2 * r, 0);
    const unsigned char yn = b.reply.value(fNullable, r)[0];
    writeI16(nullable + 2 * r, yn == kEbcdicY ? 1 : 0);
    std::memcpy(isNullable + 4 * r, yn == kEbcdicY ? "YES " : yn == kEbcdicN ? "NO  " : "    ", 4);

    std::int16_t type = t.sqlType;
    if (row == 37) type = o.MAPDECIMALFLOATDESCRIBE == 3 ? 8 : 12;
    // shownType becomes DATA_TYPE and sqlType SQL_DATA_TYPE. They part for dates and times: an
    // ODBC 3 date shows 91 and 9, with subcode 1.
    std::int16_t shownType = type;
    std::int16_t sqlType = type;
    auto setDigits = [&](std::int32_t v) {
      writeI16(scaleAt + 2, v);
      writeI16(ddInd + 2 * r, 0);
    };
    auto setRadix = [&](std::int32_t v) {
      writeI16(radixAt + 2, v);
      writeI16(radixInd + 2 * r, 0);
    };
    auto setSub = [&](std::int32_t v) {
      writeI16(sub + 2 * r, v);
      writeI16(subInd + 2 * r, 0);
    };
    auto setOctet = [&](std::int32_t v) {
      writeI32(octet + 4 * r, v);
      writeI16(octetInd + 2 * r, 0);
    };
    if (row == 37) {
      // One such column fails the whole call, not just its row. Lengths 8 and 16 give 16 and 34
      // digits.
      if (length == 4) {
        return rc = s.errList.fail(odbcmsg::kDecFloatTooShort, 996);
      }
      if (length == 8 || length == 16) writeI32(precisionAt, length == 8 ? 16 : 34);
      setRadix(10);
      writeI32(lengthAt, length);
      if (type == 12) setOctet(length);
    } else if (characterLike(type)) {
      writeI32(precisionAt, length);
      // With length 10 and two bytes per character, ODBC 3 gets size 10 and length 20, while ODBC
      // 2 gets length 10. The product is formed in 64 bits and clamped, so a huge host length
      // cannot overflow.
      writeI32(lengthAt, odbc2 ? length : clamp32(std::int64_t{length} * t.bytesPerChar));
      setOctet(clamp32(std::int64_t{length} * t.bytesPerChar));
      if (odbc2 && (type == -8 || type == -9 || type == -10))
        shownType = (row == 43 || row == 46) ? 1 : (row == 44 || row == 47) ? 12 : -1;
    } else {
      switch (type) {
        case 2: case 3:
          // Two more than the digits, for sign and decimal point: precision 7 gives 9.
          writeI32(lengthAt, clamp32(std::int64_t{precision} + 2));
          setDigits(scale);
          setRadix(10);
          break;
        case -5: case 4: case 5:
          writeI32(precisionAt, type == -5 ? 20 : type == 4 ? 10 : 5);
          writeI32(lengthAt, type == -5 ? 8 : type == 4 ? 4 : 2);
          setDigits(0);
          setRadix(10);
          break;
        case 7: case 8:
          writeI32(precisionAt, type == 7 ? 7 : 15);
          writeI32(lengthAt, type == 7 ? 4 : 8);
          setRadix(10);
          break;
        case -7:
          writeI32(precisionAt, 1);
          break;
        case 91: case 92: {
          // DATETIMETOCHAR is a bit set: 1 for dates, 2 for times, 4 for timestamps. A chosen type
          // is described as CHAR, with its text size as length.
          const bool asChar = (o.DATETIMETOCHAR & (type == 91 ? 1u : 2u)) != 0;
          const std::int32_t size = type == 91 ? 10 : 8;
          writeI32(precisionAt, size);
          if (asChar) {
            writeI32(lengthAt, size);
            setOctet(size);
            shownType = sqlType = 1;
          } else {
            // The size of the ODBC date and time structures, three two-byte fields each; the
            // timestamp structure below takes 16.
            writeI32(lengthAt, 6);
            sqlType = 9;
            setSub(type == 91 ? 1 : 2);
            if (odbc2) shownType = type == 91 ? 9 : 10;
          }
          break;
        }
        case 93: {
          // The text form has 19 characters without a fraction; otherwise a point and the digits
          // follow, so scale 6 gives 26.
          std::int32_t size = scale == 0 ? 19 : clamp32(std::int64_t{scale} + 20);
          std::int32_t digits = scale;
          // Scale 0 is taken at its word only with length 7; otherwise the type table supplies
          // size and digits.
          if (scale == 0 && length != 7) {
            size = t.columnSize;
            digits = t.digits;
          }
          writeI32(precisionAt, size);
          if ((o.DATETIMETOCHAR & 4u) != 0) {
            writeI32(lengthAt, size);
            setOctet(size);
            shownType = sqlType = 1;
            writeTypeName(nameCell, L"CHAR");
          } else {
            writeI32(lengthAt, 16);
            setDigits(digits);
            sqlType = 9;
            setSub(3);
            if (odbc2) shownType = 11;
          }
          break;
        }
        default:
          break;
      }
    }
    // Written only after the switch, since its cases may change both types.
    writeI16(dataType + 2 * r, shownType);
    writeI16(sqlDataType + 2 * r, sqlType);
  }
  if (o.DELIMITNAMES == 1 && (rc = b.delimitNames({2, 3, 4})) != 0) return rc;
  // A reply with a format but no rows also ends here: the loop did nothing, and rows 0 opens an
  // empty result.
  if ((rc = prepareCatalogFetch(s, kKindColumns, rows, b.recordLength)) != 0) return rc;
  s.ird().setConstColInfo(kColumnsColumns);
  return rc;
}
