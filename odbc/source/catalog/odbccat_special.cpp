// SQLSpecialColumns: the host's special-columns request and the rebuild of
// its reply into the 8 columns ODBC defines.
#include <cstring>

#include "catalog/odbccat_internal.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace {

// Counted from the most significant bit, 0x1F800000 sets bits 3 to 8 and 0x1F000000 bits 3 to 7.
// The extra field of a row-version reply comes last, so the same five field indexes serve both
// replies.
constexpr std::uint32_t kBitmapRowVer = 0x1F800000u;
constexpr std::uint32_t kBitmapBestRowId = 0x1F000000u;

}  // namespace

// Sends the request, then lets odbcSpecColumnsExt rebuild the reply it left on the statement. Each
// return stores its value in rc first, because the trace object was given rc's address.
unsigned int odbccat::specialColumns(STATEMENT_INFO& s, unsigned short identifierType, const szbufSQLCat& schema,
                                     const szbufSQLCat& table, unsigned short scope, unsigned short nullable) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbccol.specialColumns");
  // No row is valid beyond the session's own scope: the answer is empty,
  // and nothing is asked of the host, so no failure can hide behind it.
  if (scope == SQL_SCOPE_SESSION || table.empty())
    return rc = emptyCatalogResult(s, kKindSpecialColumns, kSpecialColumnsColumns, 8);
  // Only SQL_NO_NULLS asks with 0xF0, and any identifier type other than SQL_ROWVER is taken as a
  // request for the best row identifier.
  rc = speclDescROI(s, schema, table, 0xF0, nullable != SQL_NO_NULLS ? 0xF1 : 0xF0,
                    identifierType == SQL_ROWVER ? kBitmapRowVer : kBitmapBestRowId);
  if (rc != 0) return rc;
  return rc = odbcSpecColumnsExt(s);
}

// Points the eight result columns either at fields of the reply, which are corrected in place, or
// at arrays in a side buffer for values the reply does not hold. The records are pointed first,
// and the row loop then fills the memory they refer to.
unsigned int odbccat::odbcSpecColumnsExt(STATEMENT_INFO& s) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbccol.odbcSpecColumnsExt");
  const CONNECT_INFO::Options& o = s.settings().opt;
  // Fields in bit order: column name (3), type name (4), precision (5),
  // length (6), scale (7); a row-version request adds one after them.
  constexpr std::size_t fName = 0, fTypeName = 1, fPrecision = 2, fLength = 3, fScale = 4;
  const std::vector<FieldNeed> needs = {
      {fName, 1, true}, {fTypeName, 1, true}, {fPrecision, 4, false}, {fLength, 4, false}, {fScale, 2, false}};
  // One entry for each result column. Columns 2, 5, 6 and 7 name the field they really show; 1, 3,
  // 4 and 8 are pointed at the side buffer further down.
  const std::vector<std::size_t> keeps = {fScale, fName, fScale, fName, fPrecision, fLength, fScale, fScale};
  // Must cover what the takes below use for a row: four 2-byte values (scope, scale indicator,
  // data type, pseudo column) and one type name cell. A new side column needs a larger figure.
  constexpr std::size_t kPerRow = 106;
  Rebuild b(s);
  if ((rc = b.begin(keeps, needs, 0, kPerRow)) != 0) return rc;
  if (b.reply.format == nullptr)
    return rc = emptyCatalogResult(s, kKindSpecialColumns, kSpecialColumnsColumns, 8);
  // The row loop hands the start of this field to the type lookup with one compare length for all
  // rows, which works only for a field of fixed length.
  if (b.reply.fields[fTypeName].varying()) {
    return rc = s.errList.fail(odbcmsg::kMalformedReply);
  }
  const std::uint32_t rows = b.reply.rows;
  std::size_t at = 0;
  unsigned char* scopes = b.take(at, 2 * std::size_t{rows});
  // These indicators start as NULL, so the scale column stays NULL in each row whose type does not
  // call notNull below.
  unsigned char* ddInd = b.nullIndicators(at);
  unsigned char* dataType = b.take(at, 2 * std::size_t{rows});
  unsigned char* typeName = b.take(at, kTypeNameCell * rows);
  unsigned char* pseudo = b.take(at, 2 * std::size_t{rows});

  b.pointAtSide(1, scopes, 2, kHostSmallint, 2, 0);
  b.pointAtField(2, fName, 0, 0, 0, true);
  b.pointAtSide(3, dataType, 2, kHostSmallint, 2, 0);
  b.pointAtSide(4, typeName, kTypeNameCell, kHostWideText, kTypeNameCell - 2, 1234);
  b.pointAtField(5, fPrecision, 0, kHostInteger, 4, false);
  b.pointAtField(6, fLength, 0, kHostInteger, 4, false);
  b.pointAtField(7, fScale, 0, kHostSmallint, 2, false, ddInd);
  b.pointAtSide(8, pseudo, 2, kHostSmallint, 2, 0);

  const ConnectionSettings& c = s.settings();
  const bool autocommit = s.connection->autocommit;
  const bool lasting = c.txnIsolation == SQL_TXN_REPEATABLE_READ || c.txnIsolation == SQL_TXN_SERIALIZABLE;
  // The row identifier lasts the transaction when SQLEndTran does not end it
  // here: autocommit off, or the states in which the end of a transaction
  // leaves the host's commit to the host (true autocommit with autocommit
  // on, or with commitment control off and no forced commit).
  const bool hostEnds = c.opt.TRUEAUTOCOMMIT == 2 && (autocommit || (!c.forceCommit && c.commitMode == 0));
  // With SERIALIZABLE and autocommit off the scope is the transaction. With autocommit on it is
  // the transaction only if TRUEAUTOCOMMIT is 2, otherwise the current row. Weaker isolation
  // levels always give the current row.
  const std::int32_t scope = lasting && (!autocommit || hostEnds) ? SQL_SCOPE_TRANSACTION : SQL_SCOPE_CURROW;
  const bool odbc2 = s.errList.odbcVersion3 == 0;
  const ReplyField& typeField = b.reply.fields[fTypeName];
  const std::size_t compare = typeField.width < 13 ? typeField.width : 13;
  for (std::uint32_t r = 0; r < rows; ++r) {
    writeI16(scopes + 2 * r, scope);
    writeI16(pseudo + 2 * r, 0);
    auto* precisionAt = const_cast<unsigned char*>(b.reply.value(fPrecision, r));
    auto* lengthAt = const_cast<unsigned char*>(b.reply.value(fLength, r));
    auto* scaleAt = const_cast<unsigned char*>(b.reply.value(fScale, r));
    // All three host values are read before anything is written, since the cases below overwrite
    // the same bytes and still need the original numbers.
    const std::int32_t precision = readI32(precisionAt);
    const std::int32_t length = readI32(lengthAt);
    // Joins two big-endian bytes and narrows to 16 bits so that a negative scale keeps its sign.
    const std::int32_t scale = static_cast<std::int16_t>(scaleAt[0] << 8 | scaleAt[1]);
    unsigned char* nameCell = typeName + kTypeNameCell * r;
    const std::size_t row = calculateIndexAndFillInTypeName(b.reply.value(fTypeName, r), compare, 0, nameCell,
                                                            precision, o.TRANSLATE, o.REPORTTYPES);
    const TypeRow& t = aTypeTable[row];
    std::int16_t type = t.sqlType;
    auto notNull = [&]() { writeI16(ddInd + 2 * r, 0); };
    // This row of the type table is decimal floating point. Precision 7 ends the whole call with
    // an error; otherwise the type is 8 (double) or 12 (varchar) by option, and 16 digits take 8
    // bytes, 34 digits 16.
    if (row == 37) {
      if (precision == 7) {
        return rc = s.errList.fail(odbcmsg::kDecFloatTooShort, 996);
      }
      type = o.MAPDECIMALFLOATDESCRIBE == 3 ? 8 : 12;
      if (precision == 16 || precision == 34) writeI32(lengthAt, precision == 16 ? 8 : 16);
    } else {
      switch (type) {
        case 1: case 12: case -1: case -2: case -3: case -4:
          // Multiplied in 64 bits and then clamped, so a large precision cannot overflow. Ten
          // characters of 2 bytes give 20.
          writeI32(lengthAt, clamp32(std::int64_t{precision} * t.bytesPerChar));
          break;
        case 2: case 3:
          // Two more than the digits, for the sign and the decimal point: precision 9 gives length
          // 11.
          writeI32(lengthAt, clamp32(std::int64_t{precision} + 2));
          notNull();
          break;
        case -5: case 4: case 5:
          writeI32(precisionAt, type == -5 ? 20 : type == 4 ? 10 : 5);
          writeI32(lengthAt, type == -5 ? 8 : type == 4 ? 4 : 2);
          writeI16(scaleAt, 0);
          notNull();
          break;
        case 7: case 8:
          // Approximate types have no decimal digits, so notNull is not called and the scale stays
          // NULL.
          writeI32(precisionAt, type == 7 ? 7 : 15);
          writeI32(lengthAt, type == 7 ? 4 : 8);
          break;
        case 91: case 92: {
          const std::int32_t size = type == 91 ? 10 : 8;
          writeI32(precisionAt, size);
          // Bit 1 turns dates into CHAR, bit 2 times and bit 4 timestamps. As CHAR the length is
          // that of the text, and the type name already in the cell is replaced as well.
          if ((o.DATETIMETOCHAR & (type == 91 ? 1u : 2u)) != 0) {
            writeI32(lengthAt, size);
            type = 1;
            writeTypeName(nameCell, L"CHAR");
          } else {
            // Six bytes is the size of the ODBC date and time structures. ODBC 2 applications get
            // the old codes 9 and 10 in place of 91 and 92.
            writeI32(lengthAt, 6);
            if (odbc2) type = type == 91 ? 9 : 10;
          }
          break;
        }
        case 93: {
          // The text form has 19 characters without a fraction, else a point and the digits more:
          // scale 6 gives 26. The length the host sent is checked against this before it is
          // overwritten.
          const std::int32_t expected = scale == 0 ? 19 : 20 + scale;
          const bool asExpected = length == expected;
          if ((o.DATETIMETOCHAR & 4u) != 0) {
            writeI32(precisionAt, asExpected ? expected : 32);
            writeI32(lengthAt, asExpected ? expected : 32);
            type = 1;
            writeTypeName(nameCell, L"CHAR");
          } else {
            writeI32(precisionAt, asExpected ? expected : 32);
            if (!asExpected) writeI16(scaleAt, 6);
            writeI32(lengthAt, 16);
            notNull();
            if (odbc2) type = 11;
          }
          break;
        }
        default:
          break;
      }
    }
    // Stored last, because the cases above may have replaced the table's type with CHAR or an ODBC
    // 2 code.
    writeI16(dataType + 2 * r, type);
  }
  if (o.DELIMITNAMES == 1 && (rc = b.delimitNames({2})) != 0) return rc;
  if ((rc = prepareCatalogFetch(s, kKindSpecialColumns, rows, b.recordLength)) != 0) return rc;
  if (odbctrace::on()) {
    PiSvTrcData::ScopedRecord record(dTraceODBC);
    for (unsigned int n = 1; n <= 8; ++n) {
      const COLUMN_INFO& r = b.record(n);
      record << "COLUMN " << n << ": " << std::endl
             << "** HOST TYPE: " << r.sqlType << std::endl
             << "** HOST LEN:  " << r.length << std::endl
             << "** DATA PTR:  " << (r.dataPtr != nullptr ? "Non-NULL" : "NULL ptr") << std::endl;
    }
  }
  s.ird().setConstColInfo(kSpecialColumnsColumns);
  return rc;
}
