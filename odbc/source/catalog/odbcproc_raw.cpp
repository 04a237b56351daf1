// The raw road of SQLProcedureColumns: a SELECT of the parameter view's own
// columns, each block of whose rows is rewritten into the 19 ODBC columns
// before the application sees it. Computed values go into one side buffer
// per block (112 bytes a row) or over the numbers in the row itself.
#include <cstring>
#include <new>

#include "base/util/byte_order.hpp"
#include "catalog/odbccat_internal.hpp"
#include "connection/odbcconn.hpp"
#include "datastream/odbcds_reader.hpp"
#include "statements/odbcdesc_parse.hpp"
#include "catalog/odbckeys.hpp"
#include "frame/odbcmsgids.hpp"
#include "catalog/odbcproc.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

using tqz::base::getU16BE;

namespace odbccat {

namespace {

// The raw fields, 0-based, in the SELECT's order.
enum RawField : std::size_t {
  // The order must match the select list of procedureColumnsRaw, because raw[k] is reached through
  // these values. Server is 0 and octets is 14, so kRawFields comes out as 15, the field count
  // checkProcColRaw demands.
  fServer, fSchema, fName, fParameter, fMode, fCcsid, fType, fPrecision, fMaxLength, fScale, fRadix, fNullable,
  fRemarks, fOrdinal, fOctets, kRawFields
};
// The terms stand in the order in which odbcProcColUpdateData takes its arrays. Seven items of 2
// bytes make 14, so the type name cell must be 98 for the sum to be 112.
constexpr std::size_t kSideBytesPerRow = 2 + 2 + kTypeNameCell + 2 + 2 + 2 + 2 + 2;
static_assert(kSideBytesPerRow == 112, "the side buffer holds eight items a row");
// Big-endian -1, the host's mark for NULL.
const unsigned char kNullIndicator[2] = {0xFF, 0xFF};

// Compares with the even type codes, so the nullable bit must have been cleared first, as
// procedureColumnsROI does.
bool textType(std::int16_t t) { return t == kHostVarchar || t == kHostChar; }

// The text of a raw text field without its trailing blanks.
void textOf(const ProcColRawField& f, const unsigned char* row, const unsigned char*& p, std::size_t& n) {
  // A varying field starts with a two-byte big-endian length, which is read here without a bound.
  // The caller must already have checked it against the field length. Text of nothing but blanks
  // or zero bytes comes back with n = 0.
  p = row + f.offset;
  n = f.length;
  if (f.type == kHostVarchar) {
    n = getU16BE(p);
    p += 2;
  }
  while (n > 0 && (p[n - 1] == 0x40 || p[n - 1] == 0)) --n;
}

// The length is compared first, so memcmp never reads past the shorter text.
bool sameText(const unsigned char* p, std::size_t n, const unsigned char* ebcdic, std::size_t m) {
  return n == m && std::memcmp(p, ebcdic, n) == 0;
}

}  // namespace

// Called before the descriptor is replaced and again for each block, since the rewrite writes
// through these offsets and relies on the number fields being four bytes wide.
bool checkProcColRaw(const std::vector<ProcColRawField>& raw, std::uint32_t rowLength) {
  if (raw.size() != kRawFields) return false;
  for (std::size_t k = 0; k < kRawFields; ++k) {
    const ProcColRawField& f = raw[k];
    // The first comparison covers server, schema and name. What is not listed here must be a
    // 4-byte INTEGER: CCSID, precision, maximum length, scale, radix, ordinal and octets.
    const bool text = k <= fName || k == fParameter || k == fMode || k == fType || k == fNullable || k == fRemarks;
    if (text ? !textType(f.type) : (f.type != kHostInteger || f.length != 4)) return false;
    // The described length of a varying field leaves out its two-byte prefix, so a VARCHAR of 128
    // takes 130 bytes of the row.
    const std::uint64_t width = std::uint64_t{f.length} + (f.type == kHostVarchar ? 2 : 0);
    // Summed in 64 bits, so a huge offset cannot wrap round and appear to fit.
    if (std::uint64_t{f.offset} + width > rowLength) return false;
  }
  return true;
}

}  // namespace odbccat

// Runs the raw SELECT, saves where each raw field lies in a row, then turns the descriptor into
// the 19 ODBC columns. The save has to come first, because setCount and the rewrite change the
// same records that the prepare filled.
unsigned int odbccat::procedureColumnsROI(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& procedure,
                                          const szbufSQLCat& column, bool columnWasNull) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcproc.procedureColumnsROI");
  const CatalogSql sql = procedureColumnsRaw(s.settings().opt.NAM, schema, procedure, column, columnWasNull);
  if ((rc = runCatalogSql(s, sql, false)) != 0) return rc;
  // What the prepare described: the raw fields' places in a row.
  DESCRIPTOR_INFO& d = s.ird();
  s.procColRaw.clear();
  // Records count from 1, and the loop stops at the allocated size as well as at the count.
  for (std::uint64_t n = 1; n <= d.records.count && n < d.records.allocated(); ++n) {
    const COLUMN_INFO& r = d.records[static_cast<std::size_t>(n)];
    // The low bit of a host type only says that the column is nullable. Clearing it turns 497 into
    // 496, so one comparison serves both forms.
    s.procColRaw.push_back({r.rowOffset, r.length, static_cast<std::int16_t>(r.sqlType & ~1), r.ccsid});
  }
  s.procColRawRowLength = d.rowLength;
  if (!checkProcColRaw(s.procColRaw, s.procColRawRowLength)) {
    return rc = s.errList.fail(odbcmsg::kMalformedReply);
  }
  // From here on the records no longer describe the raw row; only procColRaw and
  // procColRawRowLength do.
  if ((rc = d.setCount(19, s.errList)) != 0) return rc;
  d.setConstColInfo(procColumnsColInfo);
  s.req.subKind = kKindProcedureColumns;
  installFetchHook(s);
  // A block the open already brought is rewritten now, later ones as the
  // fetch takes them; without one the columns are still described as the
  // rewrite leaves them, so an empty result describes like a full one.
  return rc = odbcProcColUpdateData(s);
}

// Validates the current block, lays out the side buffer, points the 19 records at either the rows
// or the side arrays, and then computes the values row by row. The fetch block is emptied first
// and filled last, so a failure on the way leaves no rows on offer.
unsigned int odbccat::odbcProcColUpdateData(STATEMENT_INFO& s) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcproc.odbcProcColUpdateData");
  ParameterPointers& pp = s.currentReply();
  s.fetch.block = odbcfetch::Block{};
  s.fetch.rowsOnRecord = false;
  // Without result data the layout keeps its initial state and checkResultData is not called.
  const bool noData = pp.resultData == nullptr;
  auto broken = [&]() {
    return rc = s.errList.fail(odbcmsg::kMalformedReply);
  };
  const std::vector<ProcColRawField>& raw = s.procColRaw;
  odbcds::ResultLayout layout;
  // The product of rows and row length is formed in 64 bits and must fit the row bytes received,
  // since every later access is computed from the row number alone.
  if (!checkProcColRaw(raw, s.procColRawRowLength) || s.procColRawRowLength == 0 ||
      (!noData && (odbcds::checkResultData(pp.resultData, kRawFields, s.procColRawRowLength, layout) != 0 ||
                   std::uint64_t{layout.rows} * s.procColRawRowLength > layout.rowBytes))) {
    return broken();
  }
  const std::uint32_t rows = layout.rows;
  // The constness is cast away because numbers are rewritten in place inside the reply buffer.
  auto* rowData = const_cast<unsigned char*>(layout.rowData);
  auto* indicators = const_cast<unsigned char*>(layout.indicators);
  const std::uint32_t indicatorStride = static_cast<std::uint32_t>(layout.columns) * layout.indicatorSize;
  auto row = [&](std::uint32_t r) { return rowData + std::uint64_t{r} * s.procColRawRowLength; };
  // Returns null when the block carries no indicators; isNull then reports every field as present.
  auto indicator = [&](std::size_t field, std::uint32_t r) -> unsigned char* {
    return indicators == nullptr ? nullptr : indicators + std::uint64_t{r} * indicatorStride + 2 * field;
  };
  auto isNull = [&](std::size_t field, std::uint32_t r) {
    const unsigned char* i = indicator(field, r);
    return i != nullptr && static_cast<std::int16_t>(getU16BE(i)) < 0;
  };
  // Every varying length inside its field, in every row.
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (const ProcColRawField& f : raw) {
      // Checked for the whole block before anything is written, as textOf later reads as many
      // bytes as this prefix says.
      if (f.type == kHostVarchar && getU16BE(row(r) + f.offset) > f.length) return broken();
    }
  }

  // The slot owns the side buffer of the block before. It is cleared before the new allocation, so
  // a failure there leaves no pointer to freed memory.
  delete[] pp.arrays[kSideBufferSlot];
  pp.arrays[kSideBufferSlot] = nullptr;
  unsigned char* side = nullptr;
  if (rows != 0) {
    side = new (std::nothrow) unsigned char[kSideBytesPerRow * rows];
    if (side == nullptr) {
      return rc = s.errList.fail(odbcmsg::kOutOfMemory);
    }
    std::memset(side, 0, kSideBytesPerRow * rows);
    pp.arrays[kSideBufferSlot] = side;
  }
  std::size_t at = 0;
  // Cuts the buffer into one array per item, not one record per row. With 10 rows columnType
  // starts at 0, nullable at 20, typeName at 40, dataType at 1020, and the last array ends at
  // 1120, which is 112 times 10.
  auto take = [&](std::size_t perRow) -> unsigned char* {
    if (side == nullptr) return nullptr;  // no row: the records are only described
    unsigned char* p = side + at;
    at += perRow * rows;
    return p;
  };
  unsigned char* columnType = take(2);
  unsigned char* nullable = take(2);
  unsigned char* typeName = take(kTypeNameCell);
  unsigned char* dataType = take(2);
  unsigned char* sqlDataType = take(2);
  unsigned char* sub = take(2);
  unsigned char* subInd = take(2);
  unsigned char* octetInd = take(2);
  if (side != nullptr) {
    // Bytes of 0xFF read as -1, so both columns start as NULL in every row, and only the rows that
    // get a value set their indicator to 0.
    std::memset(subInd, 0xFF, 2 * std::size_t{rows});
    std::memset(octetInd, 0xFF, 2 * std::size_t{rows});
  }

  DESCRIPTOR_INFO& d = s.ird();
  if (d.records.count != 19) return broken();
  // Makes a record address its data directly: value r lies at data + r * stride. The row offset is
  // set to 0 because the pointer already includes it.
  auto point = [&](unsigned int column, unsigned char* data, std::uint32_t stride, const unsigned char* ind,
                   std::uint32_t indStride, std::int16_t type, std::uint32_t length, std::uint16_t ccsid) {
    COLUMN_INFO& r = d.records[column];
    r.dataPtr = data;
    r.rowStride = stride;
    r.replyIndicator = ind;
    r.indicatorStride = indStride;
    r.sqlType = type;
    r.length = length;
    r.ccsid = ccsid;
    r.rowOffset = 0;
    r.trimFlags = textType(type) ? 0x01 : 0;
  };
  // A type of 0 keeps the raw field's own type and length. Own indicators, two bytes apart,
  // replace those of the reply when given.
  auto pointRaw = [&](unsigned int column, std::size_t field, std::uint32_t extra, std::int16_t type,
                      std::uint32_t length, const unsigned char* ownIndicators = nullptr) {
    const ProcColRawField& f = raw[field];
    point(column, rowData == nullptr ? nullptr : rowData + f.offset + extra, s.procColRawRowLength,
          ownIndicators != nullptr ? ownIndicators : indicator(field, 0),
                                                               ownIndicators != nullptr ? 2 : indicatorStride,
          type != 0 ? type : f.type, type != 0 ? length : f.length, f.ccsid);
  };
  const auto client = static_cast<std::uint16_t>(s.clientCCSID != 0 ? s.clientCCSID : s.clientCodePage);
  pointRaw(1, fServer, 0, 0, 0);
  pointRaw(2, fSchema, 0, 0, 0);
  pointRaw(3, fName, 0, 0, 0);
  pointRaw(4, fParameter, 0, 0, 0);
  point(5, columnType, 2, nullptr, 0, kHostSmallint, 2, 0);
  point(6, dataType, 2, nullptr, 0, kHostSmallint, 2, 0);
  point(7, typeName, kTypeNameCell, nullptr, 0, kHostWideText, kTypeNameCell - 2, 1234);
  pointRaw(8, fPrecision, 0, kHostInteger, 4);
  pointRaw(9, fMaxLength, 0, kHostInteger, 4);
  // The field is a big-endian INTEGER shown as a SMALLINT, so the record starts at its low half:
  // scale 2 is 00 00 00 02, and from the third byte on it reads 00 02. Scale and radix thus stay
  // readable in rows where setShort is not called.
  pointRaw(10, fScale, 2, kHostSmallint, 2);
  pointRaw(11, fRadix, 2, kHostSmallint, 2);
  point(12, nullable, 2, nullptr, 0, kHostSmallint, 2, 0);
  pointRaw(13, fRemarks, 0, 0, 0);
  // COLUMN_DEF: NULL in every row.
  point(14, const_cast<unsigned char*>(kNullIndicator), 0, kNullIndicator, 0, kHostVarchar, 128, client);
  point(15, sqlDataType, 2, nullptr, 0, kHostSmallint, 2, 0);
  point(16, sub, 2, subInd, 2, kHostSmallint, 2, 0);
  // The reply's own indicators are bypassed: the octet length is NULL unless setOctet ran for the
  // row.
  pointRaw(17, fOctets, 0, kHostInteger, 4, octetInd);
  pointRaw(18, fOrdinal, 0, kHostInteger, 4);
  pointRaw(19, fNullable, 0, 0, 0);

  const CONNECT_INFO::Options& o = s.settings().opt;
  const bool odbc2 = s.errList.odbcVersion3 == 0;
  static const unsigned char kInOut[] = {0xC9, 0xD5, 0xD6, 0xE4, 0xE3}, kOut[] = {0xD6, 0xE4, 0xE3},
                             kIn[] = {0xC9, 0xD5};
  for (std::uint32_t r = 0; r < rows; ++r) {
    unsigned char* line = row(r);
    auto number = [&](std::size_t field) { return isNull(field, r) ? 0 : readI32(line + raw[field].offset); };
    // Clears the indicator too, because the view may hold NULL in a field for which a value is now
    // computed.
    auto setNumber = [&](std::size_t field, std::int32_t v) {
      writeI32(line + raw[field].offset, v);
      if (unsigned char* i = indicator(field, r)) writeI16(i, 0);
    };
    // Writes just the low half, the two bytes that the scale and radix records point at.
    auto setShort = [&](std::size_t field, std::int32_t v) {
      writeI16(line + raw[field].offset + 2, v);
      if (unsigned char* i = indicator(field, r)) writeI16(i, 0);
    };
    auto setOctet = [&](std::int32_t v) {
      writeI32(line + raw[fOctets].offset, v);
      writeI16(octetInd + 2 * r, 0);
    };
    const unsigned char* text = nullptr;
    std::size_t n = 0;
    textOf(raw[fMode], line, text, n);
    // The same numbers as the COLUMN_TYPE expression in procedureColumnsComputed; a mode that is
    // none of the three gives 0.
    writeI16(columnType + 2 * r, sameText(text, n, kInOut, 5) ? 2 : sameText(text, n, kOut, 3) ? 4
                                 : sameText(text, n, kIn, 2) ? 1 : 0);
    textOf(raw[fNullable], line, text, n);
    writeI16(nullable + 2 * r, n > 0 && text[0] == 0xE8 ? 1 : 0);

    textOf(raw[fType], line, text, n);
    // The lookup key is the type name padded with EBCDIC blanks or cut to 13 bytes. CHARACTER
    // VARYING becomes CHARACTER VAR and CHARACTER LARGE OBJECT becomes CHARACTER LAR, which are
    // still distinct.
    unsigned char key[13];
    std::memset(key, 0x40, sizeof key);
    std::memcpy(key, text, n < sizeof key ? n : sizeof key);
    // Read before the switch, because the setters below overwrite the same bytes. The character
    // branch stores maxLength in the precision field and still needs the old value afterwards. A
    // NULL counts as 0.
    const std::int32_t precision = number(fPrecision), maxLength = number(fMaxLength), scale = number(fScale);
    unsigned char* nameCell = typeName + kTypeNameCell * r;
    const std::size_t index = calculateIndexAndFillInTypeName(
        key, sizeof key, static_cast<std::uint32_t>(number(fCcsid)), nameCell, precision, o.TRANSLATE, o.REPORTTYPES);
    const TypeRow& t = aTypeTable[index];
    const bool decfloat = index == 37;
    std::int16_t type = t.sqlType;
    if (decfloat) {
      if (precision == 7) {
        return rc = s.errList.fail(odbcmsg::kDecFloatTooShort, 996);
      }
      // The option decides which branch of the switch a decimal float takes: 8 goes to the
      // floating-point case, 12 to the character case.
      type = o.MAPDECIMALFLOATDESCRIBE == 3 ? 8 : 12;
    }
    std::int16_t shown = type, sqlType = type;
    // For an ODBC 2 application the wide types are shown as 12, 1 and -1. Only DATA_TYPE changes;
    // SQL_DATA_TYPE keeps the wide code.
    if (odbc2 && (type == -8 || type == -9 || type == -10)) shown = type == -9 ? 12 : type == -8 ? 1 : -1;
    switch (type) {
      case -7:
        setNumber(fPrecision, t.columnSize);
        setOctet(t.columnSize);
        setNumber(fMaxLength, t.bufferLength);
        break;
      case -5: case 4: case 5:
        setNumber(fPrecision, t.columnSize);
        setNumber(fMaxLength, t.bufferLength);
        setShort(fScale, t.digits);
        setShort(fRadix, t.radix);
        break;
      case 1: case 12: case -1: case -2: case -3: case -4: case -8: case -9: case -10: {
        if (decfloat) {
          setNumber(fPrecision, precision);
          // 16 digits take 8 bytes and 34 digits take 16.
          const std::int32_t bytes = precision == 16 ? 8 : precision == 34 ? 16 : precision;
          setNumber(fMaxLength, bytes);
          setOctet(bytes);
        } else {
          setNumber(fPrecision, maxLength);
          // Multiplied in 64 bits and then clamped, since a large object's length times its bytes
          // per character can exceed 32 bits. A length of 50 at 2 bytes each gives 100.
          const std::int32_t bytes = clamp32(std::int64_t{maxLength} * t.bytesPerChar);
          setNumber(fMaxLength, bytes);
          setOctet(bytes);
        }
        break;
      }
      case 2: case 3:
        setNumber(fPrecision, precision);
        // Two more than the digits, for sign and decimal point: precision 15 gives 17.
        setNumber(fMaxLength, clamp32(std::int64_t{precision} + 2));
        setShort(fScale, scale);
        setShort(fRadix, t.radix);
        break;
      case 6: case 7: case 8:
        if (decfloat) {
          setNumber(fPrecision, precision);
          setNumber(fMaxLength, precision == 16 ? 8 : 16);
        } else {
          setNumber(fPrecision, t.columnSize);
          setNumber(fMaxLength, t.bufferLength);
        }
        setShort(fRadix, t.radix != 0 ? t.radix : 10);
        break;
      case 91: case 92: case 93: {
        setNumber(fPrecision, t.columnSize);
        // One option bit each for date, time and timestamp; a set bit describes that type as CHAR.
        const std::uint32_t bit = type == 91 ? 0x01u : type == 92 ? 0x02u : 0x04u;
        if ((o.DATETIMETOCHAR & bit) != 0) {
          setNumber(fMaxLength, t.columnSize);
          setOctet(t.columnSize);
          shown = sqlType = 1;
          writeTypeName(nameCell, L"CHAR");
        } else {
          setNumber(fMaxLength, t.bufferLength);
          if (type == 93) setShort(fScale, t.digits);
          if (odbc2) shown = static_cast<std::int16_t>(type - 82);  // 9, 10, 11
          // All three share SQL_DATA_TYPE 9 and are told apart by the subcode, so its indicator
          // must leave the NULL state as well.
          sqlType = 9;
          writeI16(sub + 2 * r, t.datetimeSub);
          writeI16(subInd + 2 * r, 0);
        }
        break;
      }
      // Other types keep the host's numbers and a NULL octet length.
      default:
        break;
    }
    writeI16(dataType + 2 * r, shown);
    writeI16(sqlDataType + 2 * r, sqlType);
  }
  odbcfetch::Block& b = s.fetch.block;
  b.rows = rows;
  b.columns = 19;
  b.rowData = layout.rowData;
  b.rowBytes = layout.rowBytes;
  b.catalog = true;
  s.fetch.rowsOnRecord = rows != 0;
  s.fetch.hostRowsetRows = rows;
  return rc;
}
