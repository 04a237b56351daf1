// The six dispatch tables.
#include "odbcconv_tables.hpp"

#include "odbcconv_cells.hpp"
#include "odbcconv_plugins.hpp"
#include "odbcconv_steps.hpp"

namespace {

using odbcconv::Cell;

constexpr ConvMember sharedMember(Cell::Kind kind) {
  switch (kind) {
    case Cell::Unknown: return odbcConv_Unknown;
    case Cell::UnknownCType: return odbcConv_UnknownCType;
    case Cell::Swap2: return odbcConv_Swap2;
    case Cell::Swap4: return odbcConv_Swap4;
    case Cell::Swap8: return odbcConv_Swap8;
    default: return odbcConv_Unsupported;
  }
}

constexpr ConvMember resolveSQLtoC(const Cell& cell) {
  if (cell.kind != Cell::Member) return sharedMember(cell.kind);
  return odbcconv::pluggedSQLtoC(cell.host, cell.c);
}

constexpr ConvMember resolveCtoSQL(const Cell& cell) {
  if (cell.kind != Cell::Member) return sharedMember(cell.kind);
  return odbcconv::pluggedCtoSQL(cell.c, cell.host);
}

constexpr std::array<ConvMember, kHostRows * kCColumns> buildSQLtoC() {
  std::array<ConvMember, kHostRows * kCColumns> t{};
  for (int row = 0; row < kHostRows; ++row) {
    for (int column = 0; column < kCColumns; ++column) {
      t[static_cast<std::size_t>(row * kCColumns + column)] = resolveSQLtoC(odbcconv::sqlToCCell(row, column));
    }
  }
  return t;
}

constexpr std::array<ConvMember, kCColumns * kHostRows> buildCtoSQL() {
  std::array<ConvMember, kCColumns * kHostRows> t{};
  for (int column = 0; column < kCColumns; ++column) {
    for (int row = 0; row < kHostRows; ++row) {
      t[static_cast<std::size_t>(column * kHostRows + row)] = resolveCtoSQL(odbcconv::cToSqlCell(column, row));
    }
  }
  return t;
}

}  // namespace

constexpr std::array<ConvMember, kHostRows * kCColumns> arraySQLtoC = buildSQLtoC();
constexpr std::array<ConvMember, kCColumns * kHostRows> arrayCtoSQL = buildCtoSQL();

constexpr std::array<ConvPreStep, kHostRows> arrayPreConvertSQLVELK = {
    /* 0 */ odbcConv_PreConvert_Unknown,
    /* 1 CHAR */ odbcConv_PreConvert_SQLVELK_CHAR,
    /* 2 VARCHAR */ odbcConv_PreConvert_SQLVELK_VARCHAR,
    /* 3 LONG VARCHAR */ odbcConv_PreConvert_SQLVELK_VARCHAR,
    /* 4 GRAPHIC */ odbcConv_PreConvert_SQLVELK_GRAPHIC,
    /* 5 VARGRAPHIC */ odbcConv_PreConvert_SQLVELK_VARGRAPHIC,
    /* 6 LONG VARGRAPHIC */ odbcConv_PreConvert_SQLVELK_VARGRAPHIC,
    /* 7 */ odbcConv_PreConvert_SQLVELK_SMALLINT,
    /* 8 */ odbcConv_PreConvert_SQLVELK_SMALLINT_WITH_SCALE,
    /* 9 */ odbcConv_PreConvert_SQLVELK_INTEGER,
    /* 10 */ odbcConv_PreConvert_SQLVELK_INTEGER_WITH_SCALE,
    /* 11 */ odbcConv_PreConvert_SQLVELK_BIGINT,
    /* 12 */ odbcConv_PreConvert_SQLVELK_PACKED_DEC,
    /* 13 */ odbcConv_PreConvert_SQLVELK_ZONED_DEC,
    /* 14 */ odbcConv_PreConvert_SQLVELK_FLOAT,
    /* 15 BLOB */ odbcConv_PreConvert_SQLVELK_BLOB,
    /* 16 BLOB locator */ odbcConv_PreConvert_SQLVELK_BLOB,
    /* 17 CLOB */ odbcConv_PreConvert_SQLVELK_CLOB,
    /* 18 CLOB locator */ odbcConv_PreConvert_SQLVELK_CLOB,
    /* 19 DBCLOB */ odbcConv_PreConvert_SQLVELK_DBCLOB,
    /* 20 DBCLOB locator */ odbcConv_PreConvert_SQLVELK_DBCLOB,
    /* 21 */ odbcConv_PreConvert_SQLVELK_DATE,
    /* 22 */ odbcConv_PreConvert_SQLVELK_TIME,
    /* 23 */ odbcConv_PreConvert_SQLVELK_TIMESTAMP,
    /* 24 DATALINK */ odbcConv_PreConvert_SQLVELK_VARCHAR,
    /* 25 ROWID */ odbcConv_PreConvert_SQLVELK_VARCHAR,
    /* 26 BINARY */ odbcConv_PreConvert_SQLVELK_BINARY,
    /* 27 VARBINARY */ odbcConv_PreConvert_SQLVELK_VARCHAR,
    /* 28 */ odbcConv_PreConvert_SQLVELK_VARGRAPHIC_FAKE,
    /* 29 */ odbcConv_PreConvert_SQLVELK_DECFLOAT,
    /* 30 XML */ odbcConv_PreConvert_SQLVELK_CLOB,
    /* 31 XML (2452) */ odbcConv_PreConvert_SQLVELK_CLOB,
    /* 32 BOOLEAN */ odbcConv_PreConvert_SQLVELK_CHAR,
};

constexpr std::array<ConvPostStep, kCColumns> arrayPostConvertC = {
    /* 0 */ odbcConv_PostConvert_Unknown,
    /* 1 */ odbcConv_PostConvert_C_CHAR,
    /* 2 */ odbcConv_PostConvert_C_WCHAR,
    /* 3 */ odbcConv_PostConvert_C_BIT,
    /* 4 */ odbcConv_PostConvert_C_NUMERIC,
    /* 5 */ odbcConv_PostConvert_C_STINYINT,
    /* 6 */ odbcConv_PostConvert_C_UTINYINT,
    /* 7 TINYINT */ odbcConv_PostConvert_C_STINYINT,
    /* 8 */ odbcConv_PostConvert_C_SSHORT,
    /* 9 */ odbcConv_PostConvert_C_USHORT,
    /* 10 SHORT */ odbcConv_PostConvert_C_SSHORT,
    /* 11 */ odbcConv_PostConvert_C_SLONG,
    /* 12 */ odbcConv_PostConvert_C_ULONG,
    /* 13 LONG */ odbcConv_PostConvert_C_SLONG,
    /* 14 */ odbcConv_PostConvert_C_SBIGINT,
    /* 15 */ odbcConv_PostConvert_C_UBIGINT,
    /* 16 */ odbcConv_PostConvert_C_FLOAT,
    /* 17 */ odbcConv_PostConvert_C_DOUBLE,
    /* 18 */ odbcConv_PostConvert_C_BINARY,
    /* 19 */ odbcConv_PostConvert_C_TYPE_DATE,
    /* 20 */ odbcConv_PostConvert_C_TYPE_TIME,
    /* 21 */ odbcConv_PostConvert_C_TYPE_TIMESTAMP,
};

constexpr std::array<ConvPreStep, kCColumns> arrayPreConvertC = {
    /* 0 */ odbcConv_PreConvert_Unknown,
    /* 1 */ odbcConv_PreConvert_C_CHAR,
    /* 2 */ odbcConv_PreConvert_C_WCHAR,
    /* 3 */ odbcConv_PreConvert_C_BIT,
    /* 4 */ odbcConv_PreConvert_C_NUMERIC,
    /* 5 */ odbcConv_PreConvert_C_STINYINT,
    /* 6 */ odbcConv_PreConvert_C_UTINYINT,
    /* 7 TINYINT */ odbcConv_PreConvert_C_STINYINT,
    /* 8 */ odbcConv_PreConvert_C_SSHORT,
    /* 9 */ odbcConv_PreConvert_C_USHORT,
    /* 10 SHORT */ odbcConv_PreConvert_C_SSHORT,
    /* 11 */ odbcConv_PreConvert_C_SLONG,
    /* 12 */ odbcConv_PreConvert_C_ULONG,
    /* 13 LONG */ odbcConv_PreConvert_C_SLONG,
    /* 14 */ odbcConv_PreConvert_C_SBIGINT,
    /* 15 */ odbcConv_PreConvert_C_UBIGINT,
    /* 16 */ odbcConv_PreConvert_C_FLOAT,
    /* 17 */ odbcConv_PreConvert_C_DOUBLE,
    /* 18 */ odbcConv_PreConvert_C_BINARY,
    /* 19 */ odbcConv_PreConvert_C_TYPE_DATE,
    /* 20 */ odbcConv_PreConvert_C_TYPE_TIME,
    /* 21 */ odbcConv_PreConvert_C_TYPE_TIMESTAMP,
};

constexpr std::array<ConvPostStep, kHostRows> arrayPostConvertSQLVELK = {
    /* 0 */ odbcConv_PostConvert_Unknown,
    /* 1 CHAR */ odbcConv_PostConvert_SQLVELK_CHAR,
    /* 2 */ odbcConv_PostConvert_SQLVELK_VARCHAR,
    /* 3 */ odbcConv_PostConvert_SQLVELK_VARCHAR,
    /* 4 */ odbcConv_PostConvert_SQLVELK_GRAPHIC,
    /* 5 */ odbcConv_PostConvert_SQLVELK_VARGRAPHIC,
    /* 6 */ odbcConv_PostConvert_SQLVELK_VARGRAPHIC,
    /* 7 */ odbcConv_PostConvert_SQLVELK_SMALLINT,
    /* 8 */ odbcConv_PostConvert_SQLVELK_SMALLINT_WITH_SCALE,
    /* 9 */ odbcConv_PostConvert_SQLVELK_INTEGER,
    /* 10 */ odbcConv_PostConvert_SQLVELK_INTEGER_WITH_SCALE,
    /* 11 */ odbcConv_PostConvert_SQLVELK_BIGINT,
    /* 12 */ odbcConv_PostConvert_SQLVELK_PACKED_DEC,
    /* 13 */ odbcConv_PostConvert_SQLVELK_ZONED_DEC,
    /* 14 */ odbcConv_PostConvert_SQLVELK_FLOAT,
    /* 15 */ odbcConv_PostConvert_SQLVELK_BLOB,
    /* 16 */ odbcConv_PostConvert_SQLVELK_BLOB,
    /* 17 */ odbcConv_PostConvert_SQLVELK_CLOB,
    /* 18 */ odbcConv_PostConvert_SQLVELK_CLOB,
    /* 19 */ odbcConv_PostConvert_SQLVELK_DBCLOB,
    /* 20 */ odbcConv_PostConvert_SQLVELK_DBCLOB,
    /* 21 */ odbcConv_PostConvert_SQLVELK_DATE,
    /* 22 */ odbcConv_PostConvert_SQLVELK_TIME,
    /* 23 */ odbcConv_PostConvert_SQLVELK_TIMESTAMP,
    /* 24 */ odbcConv_PostConvert_SQLVELK_VARCHAR,
    /* 25 */ odbcConv_PostConvert_SQLVELK_VARCHAR,
    /* 26 BINARY */ odbcConv_PostConvert_SQLVELK_CHAR,
    /* 27 */ odbcConv_PostConvert_SQLVELK_VARCHAR,
    /* 28: never a target */ odbcConv_PostConvert_Unknown,
    /* 29 */ odbcConv_PostConvert_SQLVELK_DECFLOAT,
    /* 30 */ odbcConv_PostConvert_SQLVELK_CLOB,
    /* 31 */ odbcConv_PostConvert_SQLVELK_CLOB,
    /* 32 BOOLEAN */ odbcConv_PostConvert_SQLVELK_CHAR,
};
