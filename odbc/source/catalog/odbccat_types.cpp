// The driver's table of host type names and the fixed result columns of
// SQLColumns, SQLSpecialColumns and SQLStatistics.
#include <array>
#include <cstring>
#include <cwchar>

#include "base/util/byte_order.hpp"
#include "catalog/odbccat.hpp"

namespace odbccat {

// Row positions are part of the logic. Rows 0 to 39 have a host key and are searched; row 40 is
// the answer for an unknown name; rows 41 to 51 have no key and are chosen by number for a CCSID.
// Inserting a row shifts the numbers used in calculateIndexAndFillInTypeName and the indexes it
// returns.
const TypeRow aTypeTable[kTypeRows] = {
    {"CHAR", L"CHAR", 1, 0, 0, 0, 0, 0, 1},
    {"CHARACTER", L"CHAR", 1, 0, 0, 0, 0, 0, 1},
    {"CHARACTER VAR", L"VARCHAR", 12, 0, 0, 0, 0, 0, 1},
    {"CHAR VARYING", L"VARCHAR", 12, 0, 0, 0, 0, 0, 1},
    {"VARCHAR", L"VARCHAR", 12, 0, 0, 0, 0, 0, 1},
    {"GRAPHIC", L"GRAPHIC", 1, 0, 0, 0, 0, 0, 2},
    {"VARG", L"VARGRAPHIC", 12, 0, 0, 0, 0, 0, 2},
    {"GRAPHIC VARYI", L"VARGRAPHIC", 12, 0, 0, 0, 0, 0, 2},
    {"BINARY", L"BINARY", -2, 0, 0, 0, 0, 0, 1},
    {"VARBIN", L"VARBINARY", -3, 0, 0, 0, 0, 0, 1},
    {"BINARY VARYIN", L"VARBINARY", -3, 0, 0, 0, 0, 0, 1},
    {"CLOB", L"CLOB", -1, 0, 0, 0, 0, 0, 1},
    {"CHARACTER LAR", L"CLOB", -1, 0, 0, 0, 0, 0, 1},
    {"CHAR LARGE OB", L"CLOB", -1, 0, 0, 0, 0, 0, 1},
    {"DBCLOB", L"DBCLOB", -1, 0, 0, 0, 0, 0, 2},
    {"DOUBLE-BYTE C", L"DBCLOB", -1, 0, 0, 0, 0, 0, 2},
    {"BLOB", L"BLOB", -4, 0, 0, 0, 0, 0, 1},
    {"BINARY LARGE", L"BLOB", -4, 0, 0, 0, 0, 0, 1},
    {"NUMERIC", L"NUMERIC", 2, 0, 0, 0, 10, 0, 1},
    {"DECIMAL", L"DECIMAL", 3, 0, 0, 0, 10, 0, 1},
    {"DEC", L"DECIMAL", 3, 0, 0, 0, 10, 0, 1},
    {"BIGINT", L"BIGINT", -5, 20, 8, 0, 10, 0, 1},
    {"INTEGER", L"INTEGER", 4, 10, 4, 0, 10, 0, 1},
    {"INT", L"INTEGER", 4, 10, 4, 0, 10, 0, 1},
    {"SMALLINT", L"SMALLINT", 5, 5, 2, 0, 10, 0, 1},
    {"FLOAT", L"FLOAT", 0, 0, 0, 0, 0, 0, 1},
    {"REAL", L"REAL", 7, 7, 4, 0, 10, 0, 1},
    {"DOUBLE", L"DOUBLE", 8, 15, 8, 0, 10, 0, 1},
    {"DOUBLE PRECIS", L"DOUBLE", 8, 15, 8, 0, 10, 0, 1},
    {"DATE", L"DATE", 91, 10, 6, 0, 0, 1, 1},
    {"TIME", L"TIME", 92, 8, 6, 0, 0, 2, 1},
    {"TIMESTMP", L"TIMESTAMP", 93, 32, 16, 6, 0, 3, 1},
    {"TIMESTAMP", L"TIMESTAMP", 93, 32, 16, 6, 0, 3, 1},
    {"DATALINK", L"DATALINK", 12, 0, 0, 0, 0, 0, 1},
    {"URL", L"DATALINK", 12, 0, 0, 0, 0, 0, 1},
    {"ROWID", L"ROWID", -3, 0, 0, 0, 0, 0, 1},
    {"DISTINCT", L"DISTINCT", 0, 0, 0, 0, 0, 0, 1},
    {"DECFLOAT", L"DECFLOAT", 0, 0, 0, 0, 10, 0, 1},
    {"XML", L"XML", -370, 0, 0, 0, 0, 0, 1},
    {"BOOLEAN", L"BOOLEAN", -7, 1, 1, 0, 0, 0, 1},
    {nullptr, L"UNKNOWN", 0, 0, 0, 0, 0, 0, 1},
    {nullptr, L"CHAR() FOR BIT DATA", -2, 0, 0, 0, 0, 0, 1},
    {nullptr, L"VARCHAR() FOR BIT DATA", -3, 0, 0, 0, 0, 0, 1},
    {nullptr, L"GRAPHIC() CCSID 13488", -8, 0, 0, 0, 0, 0, 2},
    {nullptr, L"VARGRAPHIC() CCSID 13488", -9, 0, 0, 0, 0, 0, 2},
    {nullptr, L"DBCLOB() CCSID 13488", -10, 0, 0, 0, 0, 0, 2},
    {nullptr, L"GRAPHIC() CCSID 1200", -8, 0, 0, 0, 0, 0, 2},
    {nullptr, L"VARGRAPHIC() CCSID 1200", -9, 0, 0, 0, 0, 0, 2},
    {nullptr, L"DBCLOB() CCSID 1200", -10, 0, 0, 0, 0, 0, 2},
    {nullptr, L"CHAR() CCSID 1208", 1, 0, 0, 0, 0, 0, 1},
    {nullptr, L"VARCHAR() CCSID 1208", 12, 0, 0, 0, 0, 0, 1},
    {nullptr, L"CLOB() CCSID 1208", -1, 0, 0, 0, 0, 0, 1},
};

namespace {

// Longer host names appear in the table cut to this length, as in DOUBLE PRECIS.
constexpr std::size_t kKeyBytes = 13;
// Must not exceed the number of leading rows with a key: the next row's key is nullptr, and the
// constructor of EbcdicKeys reads through it.
constexpr std::size_t kKeyedRows = 40;

// The keys as the host sends type names: EBCDIC, blank-padded to 13 bytes.
// Letters, the blank and the hyphen have the same bytes in every EBCDIC
// code page the host uses for its catalog.
unsigned char ebcdicOf(char c) {
  // The EBCDIC alphabet lies in three separate runs, so one offset cannot serve all letters. R is
  // 0xD9 but S is 0xE2, and T follows as 0xE3.
  if (c >= 'A' && c <= 'I') return static_cast<unsigned char>(0xC1 + (c - 'A'));
  if (c >= 'J' && c <= 'R') return static_cast<unsigned char>(0xD1 + (c - 'J'));
  if (c >= 'S' && c <= 'Z') return static_cast<unsigned char>(0xE2 + (c - 'S'));
  if (c == '-') return 0x60;
  // The blank lands here, and so does any character not handled above. A key with a digit or a
  // lowercase letter would need its own case first.
  return 0x40;
}

// Holds the table's keys converted once, so that a lookup compares raw host bytes and need not
// convert the incoming name.
struct EbcdicKeys {
  std::array<std::array<unsigned char, kKeyBytes>, kKeyedRows> key{};
  EbcdicKeys() {
    for (std::size_t r = 0; r < kKeyedRows; ++r) {
      // The blanks go in first and the key is written over them, which leaves the padding: CHAR
      // becomes four letters and nine blanks. In a full comparison that padding tells CHAR from
      // CHARACTER.
      key[r].fill(0x40);
      const char* k = aTypeTable[r].hostKey;
      for (std::size_t i = 0; k[i] != '\0' && i < kKeyBytes; ++i) key[r][i] = ebcdicOf(k[i]);
    }
  }
};

// The keys are built at the first call and then shared unchanged. The language makes concurrent
// first callers wait until the construction is done.
const EbcdicKeys& keys() {
  static const EbcdicKeys k;
  return k;
}

}  // namespace

// Fills a varying-length cell: a two-byte big-endian length in bytes, then the characters. DOUBLE
// gives the length 24, six characters of four bytes. cell must have room for kTypeNameCell bytes,
// which are all written.
void writeTypeName(unsigned char* cell, const wchar_t* name) {
  std::size_t chars = std::wcslen(name);
  // A longer name is cut to whole characters that fit behind the two length bytes.
  if (chars > (kTypeNameCell - 2) / 4) chars = (kTypeNameCell - 2) / 4;
  // Clears the rest of the cell, so no bytes of an earlier name remain behind a shorter one.
  std::memset(cell, 0, kTypeNameCell);
  tqz::base::putU16BE(cell, static_cast<std::uint16_t>(chars * 4));
  // CCSID 1234 is the platform's own wchar_t: the characters go in host order.
  std::memcpy(cell + 2, name, chars * sizeof(wchar_t));
}

// Finds the row for a host type name, refines it by CCSID, precision and the translate option,
// writes the type name to nameOut and returns the row. An unknown name is no error: it gives row
// 40, UNKNOWN. typeName must have at least the compared number of readable bytes, at most 13.
std::size_t calculateIndexAndFillInTypeName(const unsigned char* typeName, std::size_t compareLength,
                                            std::uint32_t ccsid, unsigned char* nameOut, std::int32_t precision,
                                            std::uint16_t translate, std::uint16_t reportTypes) {
  if (compareLength > kKeyBytes) compareLength = kKeyBytes;
  std::size_t row = 40;
  for (std::size_t r = 0; r < kKeyedRows; ++r) {
    // The first match in table order wins, which counts when compareLength is short. With four
    // bytes, TIME also begins TIMESTMP, but its row comes earlier and is taken.
    if (std::memcmp(keys().key[r].data(), typeName, compareLength) == 0) {
      row = r;
      break;
    }
  }
  // Read before row changes, so the tests below judge the type the host named.
  const std::int16_t type = aTypeTable[row].sqlType;
  bool byCcsid = true;
  // The CCSID picks the more exact name. VARG is row 6 with type 12, so CCSID 1200 leads to row
  // 47, VARGRAPHIC() CCSID 1200. The rows for 1208 also need bit 0x2 of reportTypes; without it
  // the plain name stays.
  if (ccsid == 65535 && type == 1) row = 41;
  else if (ccsid == 65535 && type == 12) row = 42;
  else if (ccsid == 1200 && type == -1) row = 48;
  else if (ccsid == 1200 && type == 1) row = 46;
  else if (ccsid == 1200 && type == 12) row = 47;
  else if (ccsid == 1208 && (reportTypes & 0x2) != 0 && type == -1) row = 51;
  else if (ccsid == 1208 && (reportTypes & 0x2) != 0 && type == 1) row = 49;
  else if (ccsid == 1208 && (reportTypes & 0x2) != 0 && type == 12) row = 50;
  else if (ccsid == 13488 && type == -1) row = 45;
  else if (ccsid == 13488 && type == 1) row = 43;
  else if (ccsid == 13488 && type == 12) row = 44;
  else byCcsid = false;

  // The host says FLOAT for both sizes, so precision decides. Above 24 the row is that of DOUBLE,
  // otherwise that of REAL. The name can differ from the row: precision 30 writes FLOAT but
  // returns 27, which supplies the type code and sizes of DOUBLE.
  if (!byCcsid && row == 25) {
    if (precision > 24) {
      writeTypeName(nameOut, precision == 53 ? L"DOUBLE" : L"FLOAT");
      return 27;
    }
    writeTypeName(nameOut, precision == 24 ? L"REAL" : L"FLOAT");
    return 26;
  }
  // With translation on, binary data is presented as character data: BLOB becomes CLOB, and the
  // two FOR BIT DATA rows go back to VARCHAR and CHAR. This has to follow the CCSID step, which is
  // what selects rows 41 and 42.
  if (translate == 1) {
    if (row == 16 || row == 17) row = 11;
    else if (row == 42) row = 2;
    else if (row == 41) row = 0;
  }
  writeTypeName(nameOut, aTypeTable[row].odbcName);
  return row;
}

// The order is the one ODBC defines for SQLColumns, and applications bind by column number, so
// entries must not move. In the number columns the last size counts the sign: 6 for a SMALLINT of
// five digits, 11 for an INTEGER of ten.
const CONST_COL_INFO kColumnsColumns[18] = {
    {TQZ_NAME("TABLE_CAT"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
    {TQZ_NAME("TABLE_SCHEM"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
    {TQZ_NAME("TABLE_NAME"), SQL_VARCHAR, 256, 0, 0, 256, 256, SQL_NO_NULLS},
    {TQZ_NAME("COLUMN_NAME"), SQL_VARCHAR, 256, 0, 0, 256, 256, SQL_NO_NULLS},
    {TQZ_NAME("DATA_TYPE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
    {TQZ_NAME("TYPE_NAME"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NO_NULLS},
    {TQZ_NAME("COLUMN_SIZE"), SQL_INTEGER, 10, 0, 10, 4, 11, SQL_NULLABLE},
    {TQZ_NAME("BUFFER_LENGTH"), SQL_INTEGER, 10, 0, 10, 4, 11, SQL_NULLABLE},
    {TQZ_NAME("DECIMAL_DIGITS"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("NUM_PREC_RADIX"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("NULLABLE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
    {TQZ_NAME("REMARKS"), SQL_VARCHAR, 254, 0, 0, 254, 254, SQL_NULLABLE},
    {TQZ_NAME("COLUMN_DEF"), SQL_VARCHAR, 2000, 0, 0, 2000, 2000, SQL_NULLABLE},
    {TQZ_NAME("SQL_DATA_TYPE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
    {TQZ_NAME("SQL_DATETIME_SUB"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("CHAR_OCTET_LENGTH"), SQL_INTEGER, 10, 0, 10, 4, 11, SQL_NULLABLE},
    {TQZ_NAME("ORDINAL_POSITION"), SQL_INTEGER, 10, 0, 10, 4, 11, SQL_NO_NULLS},
    {TQZ_NAME("IS_NULLABLE"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
};

// SCOPE comes first here and no table names are returned, as ODBC defines this result. The columns
// shared with SQLColumns have the same descriptions in both tables.
const CONST_COL_INFO kSpecialColumnsColumns[8] = {
    {TQZ_NAME("SCOPE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
    {TQZ_NAME("COLUMN_NAME"), SQL_VARCHAR, 256, 0, 0, 256, 256, SQL_NO_NULLS},
    {TQZ_NAME("DATA_TYPE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
    {TQZ_NAME("TYPE_NAME"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NO_NULLS},
    {TQZ_NAME("COLUMN_SIZE"), SQL_INTEGER, 10, 0, 10, 4, 11, SQL_NULLABLE},
    {TQZ_NAME("BUFFER_LENGTH"), SQL_INTEGER, 10, 0, 10, 4, 11, SQL_NULLABLE},
    {TQZ_NAME("DECIMAL_DIGITS"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("PSEUDO_COLUMN"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
};

// Columns about an index are nullable because the result can also hold a row of statistics for the
// table itself, which has no index to name. ORDINAL_POSITION is a SMALLINT here, though an INTEGER
// in SQLColumns.
const CONST_COL_INFO kStatisticsColumns[13] = {
    {TQZ_NAME("TABLE_CAT"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
    {TQZ_NAME("TABLE_SCHEM"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
    {TQZ_NAME("TABLE_NAME"), SQL_VARCHAR, 256, 0, 0, 256, 256, SQL_NO_NULLS},
    {TQZ_NAME("NON_UNIQUE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("INDEX_QUALIFIER"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
    {TQZ_NAME("INDEX_NAME"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
    {TQZ_NAME("TYPE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
    {TQZ_NAME("ORDINAL_POSITION"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("COLUMN_NAME"), SQL_VARCHAR, 256, 0, 0, 256, 256, SQL_NULLABLE},
    {TQZ_NAME("ASC_OR_DESC"), SQL_CHAR, 1, 0, 0, 1, 1, SQL_NULLABLE},
    {TQZ_NAME("CARDINALITY"), SQL_INTEGER, 10, 0, 10, 4, 11, SQL_NULLABLE},
    {TQZ_NAME("PAGES"), SQL_INTEGER, 10, 0, 10, 4, 11, SQL_NULLABLE},
    {TQZ_NAME("FILTER_CONDITION"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
};

}  // namespace odbccat
